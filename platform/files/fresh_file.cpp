/*
 * Makes files under names no other writer picks, and supports replacing a file without losing it.
 * A random suffix of 16 hex digits is retried up to 16 times while the name is taken, either by
 * creating the file with O_EXCL or by hard-linking. SyncFolder flushes a folder's entries after a
 * rename, and FolderOf gives the folder to sync. CopyContents copies by offset through ReadAt and
 * WriteAt.
 */
#include "platform/files/fresh_file.h"

#include <fcntl.h>

#include <cerrno>
#include <random>
#include <vector>

#include "platform/files/file_calls.h"
#include "platform/files/file_reads.h"
#include "platform/files/file_writes.h"

namespace kv {

namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

std::string RandomLetters() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device random;
  std::string letters;
  for (int i = 0; i < 4; ++i) {
    unsigned bits = random();
    // Each draw gives 16 bits, lowest nibble first, so 0x1234 gives "4321"; four draws give 16
    // characters.
    for (int j = 0; j < 4; ++j, bits >>= 4) letters += kHex[bits & 0xF];
  }
  return letters;
}

}  // namespace

FreshFile CreateFreshFile(const std::string& nameStart, unsigned mode) {
  return CreateFreshFileAt(AT_FDCWD, nameStart, mode);
}

FreshFile CreateFreshFileAt(int folderFd, const std::string& nameStart, unsigned mode) {
  FreshFile fresh;
  for (int attempt = 0; attempt < 16; ++attempt) {
    fresh.Path = nameStart + RandomLetters() + ".tmp";
    // O_EXCL fails with EEXIST rather than open a file another writer made, and O_NOFOLLOW refuses
    // a symbolic link under the name.
    const int fd = sys::OpenAt(folderFd, fresh.Path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd >= 0) {
      fresh.File.Reset(fd);
      return fresh;
    }
    // Only a taken name earns another try; any other failure stops at once.
    if (errno != EEXIST) break;
  }
  // After 16 taken names errno is still EEXIST, which is reported as file_exists.
  fresh.Error = errno == EEXIST ? std::make_error_code(std::errc::file_exists) : LastError();
  fresh.Path.clear();
  return fresh;
}

std::error_code LinkUnderFreshName(const std::string& path, const std::string& nameStart, std::string& name) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    name = nameStart + RandomLetters() + ".tmp";
    if (sys::Link(path, name) == 0) return {};
    if (errno != EEXIST) break;
  }
  name.clear();
  return errno == EEXIST ? std::make_error_code(std::errc::file_exists) : LastError();
}

std::error_code SyncFolder(const std::string& folder) {
  const Descriptor fd(sys::Open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.IsOpen() || sys::FSync(fd.Get()) != 0) return LastError();
  return {};
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // "/a/b" gives "/a/", and "name" gives "./".
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::error_code CopyContents(int from, int to, std::uint64_t& copied, std::size_t blockSize) {
  std::vector<std::uint8_t> block(blockSize);
  copied = 0;
  for (;;) {
    const TransferCount read = ReadAt(from, copied, block);
    if (read.Error) return read.Error;
    // A read of zero bytes means the end of the file; copied then holds the full length.
    if (read.Count == 0) return {};
    const TransferCount written = WriteAt(to, copied, std::span(block).first(read.Count));
    // The count is added before the error check, so copied includes a partial write.
    copied += written.Count;
    if (written.Error) return written.Error;
  }
}

}  // namespace kv
