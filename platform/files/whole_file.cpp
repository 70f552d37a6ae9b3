#include "platform/files/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "platform/files/descriptor.h"
#include "platform/files/file_reads.h"
#include "platform/files/file_writes.h"

namespace kv {

namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

// A name no other writer picks: several programs (the scanner, the installer)
// may write into the same folder.
std::string FreshName(const std::string& folder) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device random;
  std::string name = folder + ".kv-";
  for (int i = 0; i < 4; ++i) {
    unsigned bits = random();
    for (int j = 0; j < 4; ++j, bits >>= 4) name += kHex[bits & 0xF];
  }
  return name + ".tmp";
}

// Makes the rename itself durable. A failure here changes nothing for the
// caller: the new contents are already in place.
void SyncFolder(const std::string& folder) {
  const Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.IsOpen()) ::fsync(fd.Get());
}

}  // namespace

std::string WriteStatus::Message() const {
  if (Ok()) return {};
  return Path + ": " + Error.message();
}

FileContents ReadWholeFile(const std::string& path, std::uint64_t limit) {
  FileContents result;
  const OpenedFile file = OpenForReading(path);
  if (!file.Ok()) {
    result.Error = file.Error;
    return result;
  }
  if (file.Size > limit) {
    result.Error = std::make_error_code(std::errc::file_too_large);
    return result;
  }
  // The size is only a hint: the file may grow or shrink while it is read.
  std::uint64_t offset = 0;
  for (;;) {
    const std::size_t chunk = 65536;
    const std::size_t before = result.Bytes.size();
    result.Bytes.resize(before + chunk);
    const TransferCount read =
        ReadAt(file.File.Get(), offset, {reinterpret_cast<std::uint8_t*>(result.Bytes.data()) + before, chunk});
    result.Bytes.resize(before + read.Count);
    offset += read.Count;
    if (read.Error) {
      result.Error = read.Error;
      break;
    }
    if (offset > limit) {
      result.Error = std::make_error_code(std::errc::file_too_large);
      break;
    }
    if (read.Count < chunk) break;
  }
  if (result.Error) result.Bytes.clear();
  return result;
}

WriteStatus ReplaceWholeFile(const std::string& path, std::string_view bytes, unsigned newMode) {
  const std::string folder = FolderOf(path);
  std::string temp;
  Descriptor fd;
  for (int attempt = 0; attempt < 16 && !fd.IsOpen(); ++attempt) {
    temp = FreshName(folder);
    fd.Reset(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, newMode));
    if (!fd.IsOpen() && errno != EEXIST) return WriteStatus::Failed(path, LastError());
  }
  if (!fd.IsOpen()) return WriteStatus::Failed(path, std::make_error_code(std::errc::file_exists));

  struct stat old{};
  std::error_code error;
  if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode) && ::fchmod(fd.Get(), old.st_mode & 07777) != 0) {
    error = LastError();
  }
  if (!error) error = WriteAll(fd.Get(), bytes);
  if (!error && ::fsync(fd.Get()) != 0) error = LastError();
  if (const std::error_code closed = fd.Close(); !error) error = closed;
  if (!error && ::rename(temp.c_str(), path.c_str()) != 0) error = LastError();
  if (error) {
    ::unlink(temp.c_str());
    return WriteStatus::Failed(path, error);
  }
  SyncFolder(folder);
  return {};
}

}  // namespace kv
