#include "setup/install/staged_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/file_calls.h"
#include "platform/files/fresh_file.h"

namespace kv {

namespace {

// Temporary files are hidden and carry the installer's mark, so a file left
// behind by a machine that lost power mid-way is easy to recognise.
constexpr const char* kTemporaryPattern = ".kvsetup-XXXXXX";

std::error_code LastError() { return {errno, std::generic_category()}; }

}  // namespace

StagedFiles::~StagedFiles() { Discard(); }

std::error_code StagedFiles::MakeTemporary(std::string& path, Descriptor& file) const {
  path = folder_ + kTemporaryPattern;
  file.Reset(sys::MakeTemporary(path));
  if (!file.IsOpen()) {
    path.clear();
    return LastError();
  }
  return {};
}

StagedFiles::Stage StagedFiles::Begin(const std::string& targetName, mode_t mode) {
  Stage stage;
  std::string temporary;
  if (std::error_code error = MakeTemporary(temporary, stage.File)) {
    stage.Error = error;
    return stage;
  }
  if (sys::FChmod(stage.File.Get(), mode) != 0) {
    stage.Error = LastError();
    stage.File.Reset();
    static_cast<void>(sys::Unlink(temporary));
    return stage;
  }
  files_.push_back({folder_ + targetName, temporary, {}, State::Staged});
  return stage;
}

std::error_code StagedFiles::Finish(Descriptor& file) {
  std::error_code error;
  if (sys::FSync(file.Get()) != 0) error = LastError();
  if (const std::error_code closed = file.Close(); !error) error = closed;
  return error;
}

std::error_code StagedFiles::Commit(std::string& failedTarget) {
  for (File& file : files_) {
    struct stat st {};
    if (::lstat(file.Target.c_str(), &st) == 0) {
      // Keep the old file under a reserved name until every file is in place.
      Descriptor placeholder;
      if (std::error_code error = MakeTemporary(file.Backup, placeholder)) {
        failedTarget = file.Target;
        Undo();
        return error;
      }
      placeholder.Reset();
      if (sys::Rename(file.Target, file.Backup) != 0) {
        const std::error_code error = LastError();
        static_cast<void>(sys::Unlink(file.Backup));
        file.Backup.clear();
        failedTarget = file.Target;
        Undo();
        return error;
      }
      file.Progress = State::BackedUp;
    } else if (errno != ENOENT) {
      const std::error_code error = LastError();
      failedTarget = file.Target;
      Undo();
      return error;
    }
    if (sys::Rename(file.Temporary, file.Target) != 0) {
      const std::error_code error = LastError();
      failedTarget = file.Target;
      Undo();
      return error;
    }
    file.Progress = State::Placed;
  }
  // The files are in place whatever this answers; it only makes the renames
  // survive a power cut.
  static_cast<void>(SyncFolder(folder_));
  return {};
}

// Newest first, so a target named twice gets back what it held before each step.
void StagedFiles::Undo() {
  for (auto file = files_.rbegin(); file != files_.rend(); ++file) {
    switch (file->Progress) {
      case State::Placed:
        if (file->Backup.empty())
          static_cast<void>(sys::Unlink(file->Target));
        else
          static_cast<void>(sys::Rename(file->Backup, file->Target));
        break;
      case State::BackedUp:
        static_cast<void>(sys::Rename(file->Backup, file->Target));
        static_cast<void>(sys::Unlink(file->Temporary));
        break;
      case State::Staged:
        static_cast<void>(sys::Unlink(file->Temporary));
        break;
    }
  }
  files_.clear();
}

void StagedFiles::Keep() {
  for (const File& file : files_) {
    if (!file.Backup.empty()) static_cast<void>(sys::Unlink(file.Backup));
  }
  files_.clear();
}

void StagedFiles::Discard() { Undo(); }

}  // namespace kv
