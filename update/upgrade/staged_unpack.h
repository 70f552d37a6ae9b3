#pragma once
// Unpacking an upgrade without leaving a half-updated program folder.
//
// Every member is first extracted into a temporary file beside its target
// (mkstemp in the same folder, so on the same file system). Only when all
// members have been extracted are the temporary files renamed over their
// targets, one rename each: a program that is running keeps its old file open
// and sees the new one at its next start, where writing in place would fail
// ("text file busy") or, cut off, leave a broken file. Whatever was not
// committed is removed when the object goes, so after any failure before the
// commit the program folder is as it was.
//
// Before the first rename every target is checked to be something a rename can
// replace (not a folder), so the renames themselves only fail on faults of the
// file system. For that case every file that is replaced keeps a second,
// hidden name until all renames are done: a rename that fails puts back the
// files replaced before it, so the program folder is all old or all new.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "formats/zip/zip_reader.h"

namespace kv {

// Results of Stage: kStaged (ZipExtractResult::Ok's number), the number of
// another ZipExtractResult, or one of these.
inline constexpr std::int32_t kStaged = 0;
inline constexpr std::int32_t kStageRefusedName = -5;  // the name would leave the program folder
inline constexpr std::int32_t kStageNoTempFile = -6;   // no temporary file beside the target
inline constexpr std::int32_t kStageNotWritten = -7;   // the file could not be written to the disk
inline constexpr std::int32_t kStageNotReplaced = -8;  // the target cannot be replaced (a folder, say)
inline constexpr std::int32_t kStageBadCrc = -9;       // the decoded bytes do not have the member's CRC-32
inline constexpr std::int32_t kStageBadSize = -10;     // the decoded bytes are not the member's size

class StagedUnpack {
 public:
  // `programFolder` ends in "/".
  explicit StagedUnpack(std::string programFolder) : folder_(std::move(programFolder)) {}
  ~StagedUnpack();
  StagedUnpack(const StagedUnpack&) = delete;
  StagedUnpack& operator=(const StagedUnpack&) = delete;

  // Extracts the current member of `entry` into a temporary file for the
  // target programFolder + entry.Name, and checks what came out against the
  // size and CRC-32 the central directory gives: a member whose sizes lie
  // (trailing bytes of the next record taken for its own) never reaches its
  // target. kStaged when it worked, else the number of ZipExtract's result or
  // one of the kStage codes.
  [[nodiscard]] std::int32_t Stage(ZipEntry& entry);

  // Renames every staged file over its target, in the order staged. False
  // when a target cannot be replaced; `failedName` and `result` then tell
  // which and why (kStageNotReplaced).
  //
  // When a file of the signature database is among the targets, the
  // database's generation (engine/database_generation.h) is marked as
  // changing before the first rename and moved on after the last one (or
  // after the files replaced were put back), so a scan that loads the
  // database meanwhile sees the change and loads it again instead of taking
  // files of two releases.
  [[nodiscard]] bool Commit(std::string& failedName, std::int32_t& result);

 private:
  struct Staged {
    std::string name;
    std::string temporary;
    std::string target;
    std::string old;  // the second name of the file replaced, while committing
  };

  // The renames of Commit, without the database's generation and without
  // removing the second names.
  bool Replace(std::string& failedName, std::int32_t& result);
  // Puts back the files replaced before `failed` (Commit removes the second
  // names afterwards).
  void Undo(std::size_t failed);

  std::string folder_;
  std::vector<Staged> staged_;
};

// Why UnpackArchive stopped: the member (or the archive's own name) and the
// number of a ZipStatus, a ZipExtractResult or a kStage code.
struct UnpackFailure {
  std::string Name;
  std::int32_t Result = 0;
};

// Stages every member of the open archive `archive` (named `archiveName` in a
// failure) for `programFolder` and, when all of them are staged, commits them.
// The archive is read through the descriptor it comes with, so what is
// unpacked is the file the caller checked, whatever happens to its name
// meanwhile. An archive whose walk ends before its last member (a read that
// fails half-way) is a failure, not a shorter archive. `staged` hears each
// member's name once it is staged. Empty when everything is in place.
std::optional<UnpackFailure> UnpackArchive(OpenedFile archive, const std::string& archiveName,
                                           const std::string& programFolder, ZipEntry& entry,
                                           const std::function<void(const std::string&)>& staged);

}  // namespace kv
