#pragma once
// Files of an installation, written beside their targets first and put in
// place together at the end. Installing over an earlier installation must
// never leave it broken: each file is written to a temporary file in the
// destination folder (same file system, so the final step is a rename), and
// only when every file has been written completely are they renamed over
// their targets. The old files are kept under hidden names until Keep, so
// that a failed rename, or a later step of the installation that fails,
// can put them back. Discarding (or destroying the object before Keep)
// removes every temporary file and leaves the folder exactly as it was.

#include <sys/types.h>

#include <string>
#include <system_error>
#include <vector>

#include "platform/files/descriptor.h"

namespace kv {

class StagedFiles {
 public:
  // `folder` is the destination folder and ends with "/".
  explicit StagedFiles(std::string folder) : folder_(std::move(folder)) {}
  ~StagedFiles();
  StagedFiles(const StagedFiles&) = delete;
  StagedFiles& operator=(const StagedFiles&) = delete;

  struct Stage {
    Descriptor File;  // open for writing; hand it back to Finish
    std::error_code Error;
  };

  // Creates the temporary file for `targetName` (a plain name in the folder)
  // with the permission bits `mode`.
  Stage Begin(const std::string& targetName, mode_t mode);

  // Flushes the file to the disk and closes it.
  [[nodiscard]] std::error_code Finish(Descriptor& file);

  // Renames every temporary file over its target, in the order they were
  // begun. On failure everything done is undone, the temporary files are
  // removed, and `failedTarget` names the file that could not be put in place.
  [[nodiscard]] std::error_code Commit(std::string& failedTarget);

  // Ends a commit: the copies of the old files are removed.
  void Keep();

  // Undoes a commit not yet kept, or removes the temporary files of one not
  // yet made: the folder is as it was before Begin.
  void Discard();

 private:
  enum class State { Staged, BackedUp, Placed };
  struct File {
    std::string Target;
    std::string Temporary;
    std::string Backup;  // the old target's copy while committing; empty when there was none
    State Progress = State::Staged;
  };

  std::error_code MakeTemporary(std::string& path, Descriptor& file) const;
  void Undo();

  std::string folder_;
  std::vector<File> files_;
};

}  // namespace kv
