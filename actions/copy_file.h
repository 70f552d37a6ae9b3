#pragma once
// Copying one infected file into a destination folder, for the copy and move
// actions. A move deletes its source only after Copied from here, so every way a
// copy can end up incomplete must come back as a failure. A copy never takes
// the place of anything in the destination: when the name is taken, the copy
// is numbered ("A.EXE.001", "A.EXE.002", ...), so two infected files of one
// name copied or moved into one folder are both kept.

#include <cstddef>
#include <string>

#include "platform/files/file_reads.h"

namespace kv {

// The block size the copy reads and writes in.
inline constexpr std::size_t kCopyBlockSize = 8193;

// The most numbered names tried after the file's own ("name.001" to "name.999").
inline constexpr int kMaxCopyNumber = 999;

// What CopyFileTo did. The actions go by the names; only copy_file_test
// compares the numbers.
enum class [[nodiscard]] CopyResult : int {
  // Copied whole.
  Copied = 0,
  // The destination is the source itself (same device and inode, whatever the
  // names: the same folder, or a hard link of the source).
  SameFile = -1,
  // The source cannot be opened (missing, not a regular file), the
  // destination folder cannot be opened, no free name is left, or a read,
  // write or sync failed or stopped short, or the file changed size while it
  // was copied; a partial copy is removed.
  Failed = 1,
};

struct [[nodiscard]] CopyOutcome {
  CopyResult Result = CopyResult::Failed;
  // The path the copy got: the destination folder and the file's name,
  // numbered when the name was taken. Set when Copied.
  std::string Target;
  // Why it failed, for a line on standard error. Set when Failed.
  std::string Problem;
};

// Copies the regular file open at `source`, called `fileName`, into
// `destinationFolder` (ending with "/"): under `fileName` when that is free,
// else under the first free numbered name. The copy is made under a
// temporary name and takes its own only once it is whole and synced.
CopyOutcome CopyOpenFileTo(const OpenedFile& source, const std::string& fileName,
                           const std::string& destinationFolder);

// The same for the file at the path `source`.
CopyOutcome CopyFileTo(const std::string& source, const std::string& destinationFolder);

// The part of `path` after its last "/" (the whole path when it has none).
std::string FileNamePart(const std::string& path);

// `name` with the copy number `number` (1 to kMaxCopyNumber): "A.EXE.001".
std::string NumberedName(const std::string& name, int number);

}  // namespace kv
