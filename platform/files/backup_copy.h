#pragma once
// A whole copy of a file that is about to be changed in place (a document
// whose macros are blanked), kept beside it until the change is complete and
// on the disk.
//
// Changing the file itself, rather than writing a cleaned copy and renaming
// it over the original, keeps everything that makes it the user's file: its
// inode and so every hard link to it, its owner, group, permission bits and
// access lists. The backup is what makes that safe: it is synced before the
// first byte of the file changes; if the change fails, it is written back over
// the file; if the process dies half-way, it is still there, named after the
// file, for the user to take back.

#include <string>
#include <system_error>

namespace kv {

class BackupCopy {
 public:
  BackupCopy() = default;
  // A backup still held (the change neither done nor undone) stays on disk.
  ~BackupCopy() = default;
  BackupCopy(const BackupCopy&) = delete;
  BackupCopy& operator=(const BackupCopy&) = delete;

  // Copies the whole of `fd`, the open file `path`, to a new file beside it
  // ("<path>.kv-backup-<letters>.tmp", or ".kv-backup-<letters>.tmp" when
  // the name would be too long; readable by its owner only) and syncs the
  // copy and its folder.
  [[nodiscard]] std::error_code Make(const std::string& path, int fd);

  // The change is complete: syncs `fd`, then removes the backup. When the
  // sync fails the change may not be on the disk: Restore.
  [[nodiscard]] std::error_code Done(int fd);

  // The change failed: writes the backup back over `fd` and syncs it, then
  // removes the backup. When that fails too, the backup stays (at Path()).
  [[nodiscard]] std::error_code Restore(int fd);

  // The backup file; empty when there is none.
  const std::string& Path() const { return path_; }

 private:
  std::error_code Remove();

  std::string path_;
};

}  // namespace kv
