/*
 * Parses the kvrelease command line and runs its two commands. RunKvrelease sends keygen to
 * WriteKeyPair, and sends pack through ParsePack and then Pack. Pack reads the secret key, settles
 * the page text, writes upgrade.zip, and reads it back for its size, sum and hash; it then signs
 * the support file and replaces OUTDIR/ztl. Usage errors print the usage and return 2. Failures in
 * the work are thrown as exceptions and end as exit status 1 with their message.
 */
#include "tools/kvrelease/kvrelease_cli.h"

#include <charconv>
#include <climits>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <vector>

#include <sodium.h>

#include "catalogue/cp1252.h"
#include "platform/files/whole_file.h"
#include "tools/kvrelease/key_files.h"
#include "tools/kvrelease/release_zip.h"
#include "update/supportfile/support_file.h"

namespace kv {

namespace {

constexpr int kExitDone = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "usage: kvrelease keygen SECRET PUBLIC\n"
    "       kvrelease pack --key SECRET [--text FILE] [--serial N] -o OUTDIR FILE...\n";

// An empty key or outDir means the option was not given. An absent serial means Pack uses the
// current time.
struct PackArguments {
  std::string key;
  std::optional<std::string> text;
  std::optional<std::uint64_t> serial;
  std::string outDir;
  std::vector<std::filesystem::path> files;
};

// nullopt (with `error`) for a usage error.
std::optional<PackArguments> ParsePack(std::span<const std::string> args, std::string& error) {
  PackArguments parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Each of these options takes the next argument as its value, and a later repeat overwrites an
    // earlier one. A missing or empty value is a usage error.
    if (arg == "--key" || arg == "--text" || arg == "--serial" || arg == "-o") {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        error = "option " + arg + " needs a value";
        return std::nullopt;
      }
      const std::string& value = args[++i];
      if (arg == "--key") parsed.key = value;
      if (arg == "--text") parsed.text = value;
      if (arg == "-o") parsed.outDir = value;
      if (arg == "--serial") {
        std::uint64_t serial = 0;
        const auto [end, failed] = std::from_chars(value.data(), value.data() + value.size(), serial);
        // from_chars refuses a sign and any value past 64 bits. The end check refuses trailing
        // characters such as "12x", and zero is refused separately.
        if (failed != std::errc() || end != value.data() + value.size() || serial == 0) {
          error = "--serial needs a whole number from 1 to 18446744073709551615, not " + value;
          return std::nullopt;
        }
        parsed.serial = serial;
      }
    } else if (arg.starts_with("-") && arg != "-") {
      error = "unknown option " + arg;
      return std::nullopt;
    } else {
      parsed.files.emplace_back(arg);
    }
  }
  // The requirements are checked in this order, so only the first missing one is reported.
  if (parsed.key.empty()) error = "pack needs --key SECRET";
  else if (parsed.outDir.empty()) error = "pack needs -o OUTDIR";
  else if (parsed.files.empty()) error = "pack needs at least one FILE";
  if (!error.empty()) return std::nullopt;
  return parsed;
}

// Without --text, the page lists the file names on CRLF-separated lines under a heading, falling
// back to a file count when the list would not fit. With --text, the file is converted from UTF-8
// to Windows-1252 and checked against the same bound.
std::string PageText(const PackArguments& arguments) {
  if (!arguments.text) {
    std::string text = "Karvelon upgrade:";
    for (const auto& file : arguments.files) text += "\r\n" + file.filename().string();
    // The strict bound matches the --text check below, which refuses any size from
    // kSupportTextSize up. For example, three names pass only while the heading and all three
    // lines stay under it.
    if (text.size() < kSupportTextSize) return text;
    return "Karvelon upgrade of " + std::to_string(arguments.files.size()) + " files.";
  }
  const FileContents file = ReadWholeFile(*arguments.text);
  if (file.Error) throw std::runtime_error(*arguments.text + ": cannot be read: " + file.Error.message());
  const std::string& utf8 = file.Bytes;
  Utf8ToCp1252Failure failure;
  const std::optional<std::string> text = Utf8ToCp1252(utf8, &failure);
  if (!text) {
    // failure.offset and failure.invalidUtf8 tell the user where the conversion stopped and why.
    throw std::runtime_error(*arguments.text + ": byte " + std::to_string(failure.offset) +
                             (failure.invalidUtf8 ? " is not UTF-8" : " has no place in Windows-1252"));
  }
  if (text->size() >= kSupportTextSize || text->find('\0') != std::string::npos) {
    throw std::runtime_error(*arguments.text + ": the text must be shorter than 1024 bytes and hold no NUL");
  }
  return *text;
}

// The support file states the archive's size as a signed 32-bit number.
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  // The INT32_MAX limit is what lets Pack cast the size to std::int32_t without loss.
  const FileContents file = ReadWholeFile(path.string(), INT32_MAX);
  if (file.Error) throw std::runtime_error(path.string() + ": cannot be read: " + file.Error.message());
  return {file.Bytes.begin(), file.Bytes.end()};
}

void Pack(const PackArguments& arguments, std::FILE* out) {
  // The key and the page text are settled before any folder or archive is created, so a bad key or
  // text leaves nothing on disk.
  UpdateSecretKey key = ReadSecretKey(arguments.key);
  const std::string text = PageText(arguments);
  const std::filesystem::path folder = arguments.outDir;
  std::filesystem::create_directories(folder);
  const std::filesystem::path archive = folder / "upgrade.zip";
  WriteReleaseZip(archive, arguments.files);

  // Reading the archive back from disk makes the size, sum and hash describe exactly the bytes
  // written.
  const std::vector<std::uint8_t> bytes = ReadBytes(archive);
  SupportFile support;
  support.ExpectedSize = static_cast<std::int32_t>(bytes.size());
  support.ExpectedSum = ByteSum(bytes);
  support.Text = text;
  support.Hash = HashBytes(bytes);
  // Seconds grow from one release to the next, so a release packed later is
  // newer unless told otherwise.
  support.Serial = arguments.serial ? *arguments.serial : static_cast<std::uint64_t>(std::time(nullptr));
  const std::optional<std::vector<std::uint8_t>> signedFile = WriteSupportFile(support, key);
  ::sodium_memzero(key.data(), key.size());
  if (!signedFile) throw std::runtime_error("the support text does not fit");
  const WriteStatus written = ReplaceWholeFile(
      (folder / "ztl").string(),
      std::string_view(reinterpret_cast<const char*>(signedFile->data()), signedFile->size()));
  if (!written.Ok()) throw std::runtime_error(written.Message() + ": cannot be written");
  // The serial is cast to unsigned long long to match %llu.
  std::fprintf(out, "%s: %zu bytes, %zu files\n%s: signed, release serial %llu\n", archive.c_str(), bytes.size(),
               arguments.files.size(), (folder / "ztl").c_str(), static_cast<unsigned long long>(support.Serial));
}

}  // namespace

int RunKvrelease(std::span<const std::string> args, std::FILE* out, std::FILE* err) {
  // Prints the error when there is one, always prints the usage to err, and gives exit status 2.
  auto usage = [&](const std::string& error) {
    if (!error.empty()) std::fprintf(err, "kvrelease: %s\n", error.c_str());
    std::fputs(kUsage, err);
    return kExitUsage;
  };
  if (args.empty()) return usage({});
  // Help goes to out with status 0, unlike usage errors, which go to err.
  if (args[0] == "-h" || args[0] == "--help") {
    std::fputs(kUsage, out);
    return kExitDone;
  }
  try {
    if (args[0] == "keygen") {
      if (args.size() != 3) return usage("keygen needs SECRET and PUBLIC");
      WriteKeyPair(args[1], args[2]);
      std::fprintf(out, "%s: secret key (keep it private)\n%s: public key\n", args[1].c_str(), args[2].c_str());
      return kExitDone;
    }
    if (args[0] == "pack") {
      std::string error;
      // subspan(1) drops the word "pack" itself.
      const std::optional<PackArguments> arguments = ParsePack(args.subspan(1), error);
      if (!arguments) return usage(error);
      Pack(*arguments, out);
      return kExitDone;
    }
  } catch (const std::exception& failure) {
    std::fprintf(err, "kvrelease: %s\n", failure.what());
    return kExitFailure;
  }
  // Reached for any other first word.
  return usage("unknown command " + args[0]);
}

}  // namespace kv
