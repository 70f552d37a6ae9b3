#pragma once
// Copying one infected file into a destination folder, for the copy and move
// actions. A move deletes its source only after Copied from here, so every way a
// copy can end up incomplete must come back as a failure.

#include <cstddef>
#include <string>

namespace kv {

// The block size the copy reads and writes in.
inline constexpr std::size_t kCopyBlockSize = 8193;

// What CopyFileTo did. The actions go by the names; only copy_file_test
// compares the numbers.
enum class [[nodiscard]] CopyResult : int {
  // Copied whole.
  Copied = 0,
  // The destination is the source itself (same device and inode, whatever the
  // names: the same folder, or a hard link of the source).
  SameFile = -1,
  // The source cannot be opened (missing, not a regular file), the
  // destination cannot be created (a symlink or any other non-regular file in
  // the way), or a read, write or sync failed or stopped short, or the file
  // changed size while it was copied; a partial copy is removed.
  Failed = 1,
};

// Copies `source` to `destinationFolder` + the file name part of `source`,
// replacing a file of that name once the copy is whole and synced.
// `destinationFolder` ends with "/".
CopyResult CopyFileTo(const std::string& source, const std::string& destinationFolder);

// The part of `path` after its last "/" (the whole path when it has none).
std::string FileNamePart(const std::string& path);

}  // namespace kv
