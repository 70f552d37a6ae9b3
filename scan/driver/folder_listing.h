#pragma once
// One folder's entries as the walk meets them, read relative to the folder's
// open descriptor, so a folder is reached and listed however long its whole
// path is. The listing is read whole before the walk handles its first entry,
// so files the scan itself creates meanwhile (the temporary copies of archive
// members) do not join it.

#include <string>
#include <system_error>
#include <vector>

#include "platform/files/descriptor.h"

namespace kv {

// What an entry is to the walk: a regular file, named directly or through a
// symbolic link, a folder (never through a link: linked folders are not
// followed), or anything else (FIFOs, sockets, devices, dangling links), which
// the walk treats like a file with the system attribute: not counted, never
// opened.
enum class EntryKind { File, LinkedFile, Folder, Other };

struct FolderEntry {
  std::string Name;
  unsigned char Type = 0;  // the listing's DT_ value, DT_UNKNOWN when it gives none
};

// A folder opened for the walk, or why it could not be.
struct OpenedFolder {
  Descriptor Folder;
  std::error_code Error;  // set when Folder is closed
};

// Opens the folder `name` in `parentFd` (AT_FDCWD: `name` is a path). When
// `followLink` is false a folder that has turned into a symbolic link since it
// was listed is not opened.
OpenedFolder OpenFolder(int parentFd, const std::string& name, bool followLink);

// The entries of an open folder in the order the file system gives them, "."
// and ".." included, and the error that ended the listing early, if one did.
struct FolderListing {
  std::vector<FolderEntry> Entries;
  std::error_code Error;
};

// Lists the open folder; Entries is empty when it cannot be listed at all.
// The descriptor stays open and the caller's.
FolderListing ListFolder(int folderFd);

// The kind of `entry` of the open folder, from its listed type where that
// settles it.
EntryKind KindOf(int folderFd, const FolderEntry& entry);

}  // namespace kv
