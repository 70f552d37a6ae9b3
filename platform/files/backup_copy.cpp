#include "platform/files/backup_copy.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/files/descriptor.h"
#include "platform/files/file_calls.h"
#include "platform/files/file_reads.h"
#include "platform/files/fresh_file.h"

namespace kv {

namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

}  // namespace

std::error_code BackupCopy::Make(const std::string& path, int fd) {
  FreshFile backup = CreateFreshFile(path + ".kv-backup-", 0600);
  // A file name near the longest allowed leaves no room for the mark.
  if (backup.Error == std::errc::filename_too_long) backup = CreateFreshFile(FolderOf(path) + ".kv-backup-", 0600);
  if (backup.Error) return backup.Error;
  std::uint64_t copied = 0;
  std::error_code error = CopyContents(fd, backup.File.Get(), copied);
  struct stat original {};
  if (!error && (::fstat(fd, &original) != 0 || static_cast<std::uint64_t>(original.st_size) != copied)) {
    // The file changed under us while it was copied: no backup to rely on.
    error = std::make_error_code(std::errc::resource_unavailable_try_again);
  }
  if (!error && sys::FSync(backup.File.Get()) != 0) error = LastError();
  if (const std::error_code closed = backup.File.Close(); !error) error = closed;
  if (!error) error = SyncFolder(FolderOf(backup.Path));
  if (error) {
    static_cast<void>(sys::Unlink(backup.Path));
    return error;
  }
  path_ = std::move(backup.Path);
  return {};
}

std::error_code BackupCopy::Done(int fd) {
  if (sys::FSync(fd) != 0) return LastError();
  return Remove();
}

std::error_code BackupCopy::Restore(int fd) {
  const OpenedFile backup = OpenForReading(path_);
  if (!backup.Ok()) return backup.Error;
  std::uint64_t copied = 0;
  if (const std::error_code error = CopyContents(backup.File.Get(), fd, copied)) return error;
  if (sys::FTruncate(fd, static_cast<off_t>(copied)) != 0 || sys::FSync(fd) != 0) return LastError();
  return Remove();
}

std::error_code BackupCopy::Remove() {
  if (sys::Unlink(path_) != 0) return LastError();
  path_.clear();
  // The backup's removal need not survive a power cut: a backup found later
  // holds the same bytes as the file.
  return {};
}

}  // namespace kv
