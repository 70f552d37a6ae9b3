#include "platform/files/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/files/descriptor.h"
#include "platform/files/file_calls.h"
#include "platform/files/file_reads.h"
#include "platform/files/fresh_file.h"
#include "platform/files/file_writes.h"

namespace kv {

namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

// The file a settings file or log name stands for: a symbolic link (a
// settings file kept with the user's other dotfiles, say) stays a link, and
// the file it leads to is the one replaced.
std::string FileBehind(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string target(resolved);
  std::free(resolved);
  return target;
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

WriteStatus ReplaceWholeFile(const std::string& name, std::string_view bytes, unsigned newMode) {
  const std::string path = FileBehind(name);
  const std::string folder = FolderOf(path);
  FreshFile fresh = CreateFreshFile(folder + ".kv-", newMode);
  if (fresh.Error) return WriteStatus::Failed(name, fresh.Error);
  Descriptor& fd = fresh.File;
  const std::string& temp = fresh.Path;

  // The new file takes the old one's permission bits and, when the superuser
  // writes a user's file, its owner: a save must not take a file away from
  // the user it belonged to.
  struct stat old{};
  std::error_code error;
  if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    if (::geteuid() == 0 && (old.st_uid != 0 || old.st_gid != 0) && sys::FChown(fd.Get(), old.st_uid, old.st_gid) != 0) {
      error = LastError();
    }
    if (!error && sys::FChmod(fd.Get(), old.st_mode & 07777) != 0) error = LastError();
  }
  if (!error) error = WriteAll(fd.Get(), bytes);
  if (!error && sys::FSync(fd.Get()) != 0) error = LastError();
  if (const std::error_code closed = fd.Close(); !error) error = closed;
  if (!error && sys::Rename(temp, path) != 0) error = LastError();
  if (error) {
    static_cast<void>(sys::Unlink(temp));
    return WriteStatus::Failed(name, error);
  }
  // The new contents are in place whatever this answers; it only makes the
  // rename survive a power cut.
  static_cast<void>(SyncFolder(folder));
  return {};
}

}  // namespace kv
