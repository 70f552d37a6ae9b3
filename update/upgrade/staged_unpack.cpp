#include "update/upgrade/staged_unpack.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <zlib.h>

#include "platform/files/descriptor.h"
#include "platform/files/file_calls.h"
#include "platform/files/fresh_file.h"
#include "platform/files/whole_file.h"
#include "engine/database_generation.h"
#include "formats/zip/zip_writing_hook.h"
#include "update/upgrade/member_names.h"

namespace kv {

namespace {

// The permission bits of the new file: those the archive gives when it was
// made on Unix, else those of the file it replaces, else rw-r--r--. Set-id and
// sticky bits and write access for others never come from an archive.
mode_t NewFileMode(const ZipEntry& entry, const std::string& target) {
  const std::uint32_t unixMode = entry.Central.ExternalAttributes >> 16;
  if ((entry.Central.VersionMadeBy >> 8) == 3 && (unixMode & 0777) != 0) return unixMode & 0755;
  struct stat existing {};
  if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) return existing.st_mode & 0777;
  return 0644;
}

// Writes the member's windows into its temporary file and counts their size
// and CRC-32 on the way.
class CheckingHook : public ZipWindowHook {
 public:
  explicit CheckingHook(int fd) : writer_(fd) {}

  bool FlushWindow(const ZipWindow& window) override {
    crc_ = ::crc32_z(crc_, window.Data, window.Count);
    size_ += window.Count;
    return writer_.FlushWindow(window);
  }
  bool EndMember() override { return writer_.EndMember(); }

  std::uint32_t Crc() const { return static_cast<std::uint32_t>(crc_); }
  std::uint64_t Size() const { return size_; }

 private:
  ZipWritingHook writer_;
  uLong crc_ = ::crc32_z(0, nullptr, 0);
  std::uint64_t size_ = 0;
};

bool WriteGeneration(const std::string& folder, std::uint64_t generation) {
  return ReplaceWholeFile(folder + kDatabaseGenerationFile, std::to_string(generation) + "\n", 0644).Ok();
}

bool MarkDatabaseChanging(const std::string& folder, std::uint64_t generation) {
  return WriteGeneration(folder, ChangingGeneration(generation));
}

bool MarkDatabaseChanged(const std::string& folder, std::uint64_t generation) {
  return WriteGeneration(folder, ChangedGeneration(generation));
}

// The files the signature database is loaded from (engine/), as members of an
// upgrade name them: directly in the program folder.
bool IsDatabaseFile(const std::string& name) {
  for (const char* file : {"Matrix.DLL", "Virus.seq", "tbl02.dir", "tbl02", "tbl02.nam", "virus.lst"}) {
    if (name == file) return true;
  }
  return false;
}

}  // namespace

StagedUnpack::~StagedUnpack() {
  for (const Staged& file : staged_) static_cast<void>(sys::Unlink(file.temporary));
}

std::int32_t StagedUnpack::Stage(ZipEntry& entry) {
  if (!MemberNameStaysInFolder(entry.Name)) return kStageRefusedName;
  Staged file;
  file.name = entry.Name;
  file.target = folder_ + entry.Name;
  std::string pattern = FolderOf(file.target) + ".kvupgrade-XXXXXX";
  Descriptor fd(sys::MakeTemporary(pattern));
  if (!fd.IsOpen()) return kStageNoTempFile;
  file.temporary = pattern;
  staged_.push_back(file);  // removed again by the destructor unless committed

  CheckingHook hook(fd.Get());
  const ZipExtractResult extracted = ZipExtract(entry, hook);
  if (extracted != ZipExtractResult::Ok) return static_cast<std::int32_t>(extracted);
  if (hook.Size() != entry.Central.UncompressedSize) return kStageBadSize;
  if (hook.Crc() != entry.Central.Crc32) return kStageBadCrc;
  if (sys::FChmod(fd.Get(), NewFileMode(entry, file.target)) != 0 || sys::FSync(fd.Get()) != 0) return kStageNotWritten;
  if (fd.Close()) return kStageNotWritten;
  return kStaged;
}

bool StagedUnpack::Commit(std::string& failedName, std::int32_t& result) {
  for (const Staged& file : staged_) {
    struct stat target {};
    if (::lstat(file.target.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) {
      failedName = file.name;
      result = kStageNotReplaced;
      return false;
    }
  }
  bool database = false;
  for (const Staged& file : staged_) database = database || IsDatabaseFile(file.name);
  std::optional<std::uint64_t> generation;
  if (database) {
    // A generation that cannot be read or marked leaves the files alone: a
    // change that scans cannot see would let them mix two releases.
    generation = ReadDatabaseGeneration(folder_);
    if (!generation || !MarkDatabaseChanging(folder_, *generation)) {
      failedName = kDatabaseGenerationFile;
      result = kStageNotWritten;
      return false;
    }
  }
  const bool renamed = Replace(failedName, result);
  bool replaced = renamed;
  // Moved on even when the files were put back: a scan that read during the
  // attempt loads them again. Left marked as changing, scans refuse the
  // database until the next upgrade ends the change.
  if (generation && !MarkDatabaseChanged(folder_, *generation) && replaced) {
    failedName = kDatabaseGenerationFile;
    result = kStageNotWritten;
    replaced = false;
  }
  // The second names go last, once nothing can need them.
  for (Staged& file : staged_) {
    if (!file.old.empty() && sys::Unlink(file.old) == 0) file.old.clear();
  }
  if (renamed) staged_.clear();  // the temporary names are the targets' now
  return replaced;
}

bool StagedUnpack::Replace(std::string& failedName, std::int32_t& result) {
  for (std::size_t i = 0; i < staged_.size(); ++i) {
    Staged& file = staged_[i];
    struct stat target {};
    if (::lstat(file.target.c_str(), &target) != 0) continue;
    if (LinkUnderFreshName(file.target, FolderOf(file.target) + ".kvupgrade-old-", file.old)) {
      Undo(0);
      failedName = file.name;
      result = kStageNotReplaced;
      return false;
    }
  }
  for (std::size_t i = 0; i < staged_.size(); ++i) {
    if (sys::Rename(staged_[i].temporary, staged_[i].target) != 0) {
      Undo(i);
      failedName = staged_[i].name;
      result = kStageNotReplaced;
      return false;
    }
  }
  return true;
}

void StagedUnpack::Undo(std::size_t failed) {
  for (std::size_t i = 0; i < staged_.size(); ++i) {
    Staged& file = staged_[i];
    if (i < failed) {
      // Replaced already: the old file goes back, or the new one goes when
      // there was none.
      if (file.old.empty()) {
        static_cast<void>(sys::Unlink(file.target));
      } else if (sys::Rename(file.old, file.target) == 0) {
        file.old.clear();
      }
    }
  }
}

std::optional<UnpackFailure> UnpackArchive(OpenedFile archive, const std::string& archiveName,
                                           const std::string& programFolder, ZipEntry& entry,
                                           const std::function<void(const std::string&)>& staged) {
  ZipOpen(std::move(archive), entry);
  if (static_cast<std::int32_t>(entry.Status) < 0) return UnpackFailure{archiveName, static_cast<std::int32_t>(entry.Status)};
  StagedUnpack unpack(programFolder);
  while (entry.Status == ZipStatus::Ok) {
    const std::string name = entry.Name;
    if (const std::int32_t result = unpack.Stage(entry); result != kStaged) {
      ZipClose(entry);
      return UnpackFailure{name, result};
    }
    if (staged) staged(name);
    ZipNext(entry);
  }
  const ZipStatus walk = entry.Status;
  ZipClose(entry);
  if (walk != ZipStatus::NoMoreMembers) return UnpackFailure{archiveName, static_cast<std::int32_t>(walk)};
  UnpackFailure failure;
  if (!unpack.Commit(failure.Name, failure.Result)) return failure;
  return std::nullopt;
}

}  // namespace kv
