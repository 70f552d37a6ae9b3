#pragma once
// One folder's entries as the walk meets them. The listing is read whole and
// the folder closed before the walk handles its first entry, so a deep tree
// holds no open descriptors (a descriptor per level would run out long before
// the path length does) and files the scan itself creates meanwhile (the
// temporary copies of archive members) do not join the listing.

#include <string>
#include <vector>

namespace kv {

// What an entry is to the walk: a regular file (also through a symbolic link),
// a folder (never through a link: linked folders are not followed), or
// anything else (FIFOs, sockets, devices, dangling links), which the walk
// treats like a file with the system attribute: not counted, never opened.
enum class EntryKind { File, Folder, Other };

struct FolderEntry {
  std::string Name;
  unsigned char Type = 0;  // the listing's DT_ value, DT_UNKNOWN when it gives none
};

// The entries of `folder` in the order the file system gives them, "." and
// ".." included; empty when it cannot be listed. When `followLink` is false a
// folder that has turned into a symbolic link since it was listed is not
// opened.
std::vector<FolderEntry> ListFolder(const std::string& folder, bool followLink);

// The kind of the entry at `path`, from its listed type where that settles it.
EntryKind KindOf(const std::string& path, unsigned char type);

}  // namespace kv
