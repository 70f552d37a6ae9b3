#pragma once
// The scan driver: scans one entry of the resource list (a file, a folder, or
// a drive root) with everything the entry needs set up around it and undone
// after it.
//
// ScanResource, for each entry:
//   - clears StopRequested and the counters, sets ScanRunning;
//   - loads the signature database and opens the macro name file "tbl02.nam"
//     from the program folder (either failing ends the entry at once, silently,
//     with all counters 0);
//   - asks the resident scanner to hold off (DriverHold);
//   - puts the match window on the engine buffer;
//   - a file entry (no trailing "/") is counted and scanned whatever its
//     extension; a folder entry is walked, and a drive root (a mount point)
//     first has its system area checked;
//   - undoes it all in reverse order: buffer, database, DriverRelease, names
//     file. A stopped scan does the same.
//
// The walk lets the window handle its events once before every directory
// entry (ScanCallbacks::Pump; the engine knows no window) and honours Stop
// there. On Linux it keeps the case of paths, passes over names beginning with
// ".", never opens or counts anything but regular files, does not follow links
// to folders, and does not enter pseudo file systems. An entry whose path
// would not fit in PATH_MAX is passed over uncounted rather than cut to a
// path that names some other file.

#include <functional>
#include <string>
#include <vector>

#include "scan/driver/mount_view.h"
#include "scan/systemarea/system_area.h"
#include "platform/driverlink/driver_link.h"
#include "platform/mounts/mounts.h"
#include "scan/context/scan_context.h"
#include "scan/filescan/file_scanner.h"

namespace kv {

// What the driver reaches outside the scan itself; the defaults are the real
// ones, tests replace them.
struct ScanDriverSetup {
  DriverLink Link;  // the resident scanner
  std::function<std::vector<MountPoint>()> ReadMounts = ReadMountPoints;
  SystemAreaAccess SystemArea;
  MessageLookup Message;  // catalogue texts; empty: empty texts
};

class ScanDriver {
 public:
  ScanDriver(ScanContext& context, FileScanner& scanner, ScanDriverSetup setup = {});

  // Scans one resource-list entry: a file path, or a folder or drive root
  // ending in "/". The findings are in the report, the counts in the context's
  // counters.
  void ScanResource(const std::string& path);

 private:
  void ScanEntry(const std::string& path);
  // Scans `folder` (ending in "/") and, with CheckSubfolders, its subfolders.
  void WalkFolder(const std::string& folder, bool isEntry);
  std::string Message(MessageNumber number) const;

  ScanContext& context_;
  FileScanner& scanner_;
  ScanDriverSetup setup_;
  MountView mounts_{{}};  // read at the start of each entry
};

}  // namespace kv
