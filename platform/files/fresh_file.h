#pragma once
// New files that take another file's place once they are whole: the new
// settings file, a copy of an infected file, the backup of a document being
// cleaned. Each is made under a name no other writer picks (several programs,
// the scanner and the installer, may write into one folder), and the folder
// is synced after the rename that puts it in place, so that the rename
// survives a power cut before anything that relies on it happens.

#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>

#include "platform/files/descriptor.h"

namespace kv {

struct [[nodiscard]] FreshFile {
  Descriptor File;
  std::string Path;
  std::error_code Error;  // empty when the file was made
};

// A new, empty file named `nameStart` followed by random letters and ".tmp",
// with the permission bits `mode` less the umask. `nameStart` is a folder
// ending in "/" and the start of a file name, so the file is in that folder.
FreshFile CreateFreshFile(const std::string& nameStart, unsigned mode);

// The same in the open folder `folderFd`: `nameStart` is the start of a file
// name, and Path is the name made, relative to that folder.
FreshFile CreateFreshFileAt(int folderFd, const std::string& nameStart, unsigned mode);

// Gives the file `path` a second name, `nameStart` followed by random letters
// and ".tmp", in `name`: a file about to be replaced by a rename stays
// reachable under it until the replacement is over.
[[nodiscard]] std::error_code LinkUnderFreshName(const std::string& path, const std::string& nameStart,
                                                 std::string& name);

// Flushes a folder's entries (renames, new names, removals) to the disk.
[[nodiscard]] std::error_code SyncFolder(const std::string& folder);

// The folder part of `path`, ending in "/" ("./" when the path has none).
std::string FolderOf(const std::string& path);

// Copies the whole of `from` over the start of `to`, both by position, so
// neither descriptor's position matters, `blockSize` bytes at a time.
// `copied` tells how far it came.
[[nodiscard]] std::error_code CopyContents(int from, int to, std::uint64_t& copied,
                                           std::size_t blockSize = std::size_t{1} << 16);

}  // namespace kv
