/*
 * Test helpers for the imported-set scan tests, each standing alone with no shared state. They
 * compute MD5, SHA-1 or SHA-256 digests with OpenSSL and print them as hex, and parse a PE header
 * far enough to give each section's raw range and the entry point's file offset. They also find a
 * packaged folder of ClamAV test files, write a small ClamAV database of up to five kinds, spawn a
 * program with its output captured through files, and check whether a program is on PATH.
 */
#include "tests/imported_scan/imported_fixtures.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>

// The current environment, passed to posix_spawnp so the child inherits it.
extern char** environ;

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace kv::test {

namespace {

// Reads `width` bytes at `at` as a little-endian number (width at most 4, the size of the result),
// for example bytes 0x80 0x01 give 0x180; it does no bounds check, so callers check sizes first.
std::uint32_t Little(std::string_view bytes, std::size_t at, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value |= std::uint32_t{static_cast<std::uint8_t>(bytes[at + i])} << (8 * i);
  return value;
}

// An empty text writes no file at all, so a database kind left empty is absent from the folder; a
// failed write throws.
void WriteIfSet(const std::string& path, const std::string& text) {
  if (text.empty()) return;
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

// Any type other than Md5 or Sha1 takes SHA-256; the buffer is sized for the largest digest and
// then cut to the length OpenSSL reports, 16, 20 or 32 bytes.
Digest DigestOf(DigestType type, std::string_view bytes) {
  const EVP_MD* kind = type == DigestType::Md5 ? EVP_md5() : type == DigestType::Sha1 ? EVP_sha1() : EVP_sha256();
  Digest digest(EVP_MAX_MD_SIZE);
  unsigned length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, kind, nullptr) != 1) {
    throw std::runtime_error("EVP_Digest failed");
  }
  digest.resize(length);
  return digest;
}

std::string HexOf(const Digest& digest) {
  return HexOf(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

// Two lowercase digits per byte, high nibble first, so a byte 0x4d becomes "4d".
std::string HexOf(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

// Needs at least 0x40 bytes and "MZ" so that the PE offset at 0x3C can be read; any check that
// fails, or an entry point lying in no section, gives nullopt.
std::optional<PeLayout> ReadPeLayout(std::string_view bytes) {
  if (bytes.size() < 0x40 || bytes.substr(0, 2) != "MZ") return std::nullopt;
  const std::size_t pe = Little(bytes, 0x3C, 4);
  // The 24 bytes cover the four-byte signature and the 20-byte COFF header, whose section count is
  // at pe + 6 and optional-header size at pe + 20.
  if (pe + 24 > bytes.size() || bytes.substr(pe, 4) != std::string_view("PE\0\0", 4)) return std::nullopt;
  const std::size_t sectionCount = Little(bytes, pe + 6, 2);
  const std::size_t optionalSize = Little(bytes, pe + 20, 2);
  const std::size_t optional = pe + 24;
  const std::size_t table = optional + optionalSize;
  // The optional header must reach its entry RVA at optional + 16, and every 40-byte section entry
  // must fit inside the bytes.
  if (optional + 20 > bytes.size() || table + sectionCount * 40 > bytes.size()) return std::nullopt;
  const std::uint32_t entryRva = Little(bytes, optional + 16, 4);
  PeLayout layout;
  bool entryFound = false;
  for (std::size_t i = 0; i < sectionCount; ++i) {
    const std::size_t at = table + i * 40;
    const std::uint32_t virtualSize = Little(bytes, at + 8, 4);
    const std::uint32_t virtualAddress = Little(bytes, at + 12, 4);
    const std::uint32_t rawSize = Little(bytes, at + 16, 4);
    // As the loader reads it: a section's data starts on a 512-byte boundary.
    const std::uint32_t rawOffset = Little(bytes, at + 20, 4) & ~std::uint32_t{0x1FF};
    layout.sections.push_back({rawOffset, rawSize});
    // The larger of the two sizes bounds the section, and the first section holding the entry
    // wins: VA 0x1000, raw offset 0x400 and entry RVA 0x1010 give file offset 0x410.
    const std::uint32_t extent = std::max(virtualSize, rawSize);
    if (!entryFound && entryRva >= virtualAddress && entryRva < virtualAddress + extent) {
      layout.entryPoint = rawOffset + (entryRva - virtualAddress);
      entryFound = true;
    }
  }
  if (!entryFound) return std::nullopt;
  return layout;
}

// Returns an empty string when clam.exe is not there, so callers can tell the files are absent.
std::string ClamTestFilesFolder() {
  const std::string folder = "/usr/share/clamav-testfiles/";
  return std::filesystem::exists(folder + "clam.exe") ? folder : std::string();
}

void WriteClamDatabase(const std::string& folder, const ClamDatabaseText& text) {
  std::filesystem::create_directories(folder);
  WriteIfSet(folder + "/small.hdb", text.hdb);
  WriteIfSet(folder + "/small.hsb", text.hsb);
  WriteIfSet(folder + "/small.mdb", text.mdb);
  WriteIfSet(folder + "/small.ndb", text.ndb);
  WriteIfSet(folder + "/small.fp", text.fp);
}

// Runs argv[0], searched on PATH, with stdin from /dev/null and stdout and stderr sent to files in
// scratchFolder, waits for it, then reads and deletes both files; a failed spawn gives 127 and
// empty output.
ProgramResult RunProgram(const std::vector<std::string>& argv, const std::string& scratchFolder) {
  const std::string outPath = scratchFolder + "/program.out";
  const std::string errPath = scratchFolder + "/program.err";
  // posix_spawnp takes non-const char pointers and a null-terminated list, so the arguments are
  // copied and a null is appended.
  std::vector<std::string> text = argv;
  std::vector<char*> args;
  for (std::string& a : text) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int error = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ProgramResult result;
  if (error != 0) {
    result.exitCode = 127;
    return result;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A signal death is reported as 128 plus the signal number, for example 137 for signal 9.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  const auto slurp = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    ::unlink(path.c_str());
    return all.str();
  };
  result.out = slurp(outPath);
  result.err = slurp(errPath);
  return result;
}

// Splits PATH on ':', using "/usr/bin:/bin" when it is unset and skipping empty entries; true at
// the first folder where the program is executable.
bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (!folder.empty() && ::access((folder + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

}  // namespace kv::test
