#pragma once
// The way back from a report line to the file the scan found. The line's path
// is never looked up again as a whole: the walk starts at the resource's
// folder, as the scan opened it, and goes down one folder at a time without
// following a link, so a folder swapped for a link since the scan cannot
// take an action (run by root, perhaps) anywhere else, and a path longer than
// PATH_MAX is reached like any other. At the end the name must still be the
// very file scanned (same device and inode): a file put in its place is not
// acted upon.

#include <string>

#include "platform/files/descriptor.h"
#include "report/report_list.h"

namespace kv {

struct [[nodiscard]] ReachedFile {
  // The folder holding the file, opened for use as a starting point only
  // (O_PATH): the actions name the file relative to it.
  Descriptor Folder;
  // The file's name in that folder.
  std::string Name;
  // Why the file was not reached; empty when it was.
  std::string Problem;

  bool Ok() const { return Problem.empty(); }
};

// True when the entry names a file of its own that a scan found (it has an
// Origin and its Text lies below it): a name inside an archive never does,
// whatever its text, and a file named "a-->b" does.
bool NamesScannedFile(const ReportEntry& entry);

// Walks to the file the entry names, as described above.
ReachedFile ReachScannedFile(const ReportEntry& entry);

// The path under which the open folder `folder` can be named to a routine
// that takes paths: "/proc/self/fd/N/", which leads to that folder without
// looking any of its path up again.
std::string PathThroughDescriptor(const Descriptor& folder);

}  // namespace kv
