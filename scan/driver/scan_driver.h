#pragma once
// The scan driver: scans one entry of the resource list (a file, a folder, or
// a drive root) with everything the entry needs set up around it and undone
// after it.
//
// ScanResource, for each entry:
//   - clears StopRequested and the counters, sets ScanRunning;
//   - loads the signature database and opens the macro name file "tbl02.nam"
//     from the program folder (either failing ends the entry at once: the
//     report names the entry as not scanned, and the counters say
//     DatabaseNotLoaded, so that no summary of zeros passes for a clean scan);
//   - takes the imported set (scan/imported): mapped again only when an
//     import replaced its file since the last entry; a set that is there but
//     cannot be used is said once (ScanCallbacks::PassedOver, no report
//     line) and the entry is scanned with the shipped signatures alone;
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
// to folders, and does not enter pseudo file systems.
//
// The walk opens folders and files relative to their folder's descriptor
// (folder_stack.h), so a path of any length is scanned and reported whole. It
// goes at most MaxFolderDepth folders below the entry; a deeper folder, and a
// folder met again below itself (a bind mount of a parent), is not entered
// and is said (SayNotScanned: a report line and ScanCallbacks::PassedOver),
// as is a file or folder that cannot be opened (no access, an I/O error), and
// a file entry that is a FIFO, socket or device.
//
// With Workers above 1 the files of a folder entry are scanned by that many
// threads (file_scan_pool.h) while the walk stays on the calling thread; the
// report and the counters are the same as with one. The calling thread walks,
// shows each file it hands over (ScanCallbacks::SetStatus), pumps while it
// waits for results and adds them to the report, so a window that scans this
// way stays live and its Stop is seen within a few milliseconds; the workers
// call none of the callbacks (the calling thread passes on their archive
// progress).

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "scan/driver/folder_stack.h"
#include "scan/driver/mount_view.h"
#include "scan/systemarea/system_area.h"
#include "platform/driverlink/driver_link.h"
#include "platform/mounts/mounts.h"
#include "scan/context/scan_context.h"
#include "scan/filescan/file_scanner.h"
#include "scan/imported/imported_signatures.h"

namespace kv {

// How many folders below its entry the walk goes at most.
inline constexpr std::size_t kMaxFolderDepth = 16384;

class FileScanPool;

// What the driver reaches outside the scan itself; the defaults are the real
// ones, tests replace them.
struct ScanDriverSetup {
  DriverLink Link;  // the resident scanner
  std::function<std::vector<MountPoint>()> ReadMounts = ReadMountPoints;
  SystemAreaAccess SystemArea;
  MessageLookup Message;  // catalogue texts; empty: empty texts
  unsigned Workers = 1;   // threads that scan the files of a folder entry
  std::size_t MaxFolderDepth = kMaxFolderDepth;
  // The imported-set files looked for, in order, for a program folder.
  std::function<std::vector<std::string>(const std::string& programFolder)> ImportedPlaces = ImportedSetPlaces;
};

class ScanDriver {
 public:
  ScanDriver(ScanContext& context, FileScanner& scanner, ScanDriverSetup setup = {});

  // Scans one resource-list entry: a file path, or a folder or drive root
  // ending in "/". The findings are in the report, the counts in the context's
  // counters.
  void ScanResource(const std::string& path);

  // The threads of the next folder entries (at least 1).
  void SetWorkers(unsigned workers) { setup_.Workers = workers < 1 ? 1 : workers; }

 private:
  void ScanEntry(const std::string& path);
  // Scans `folder` (ending in "/") and, with CheckSubfolders, its subfolders.
  void WalkFolder(const std::string& folder);
  // Enters the subfolder `name` of the current level, whose path is `path`.
  void EnterFolder(FolderStack& stack, const std::string& name, const std::string& path);
  // Counts the file `name` of the open folder and scans it if the filter takes it.
  void ScanFoundFile(int folderFd, const std::string& name, const std::string& path, bool throughLink);
  // Says that `path` could not be opened (a file: CannotOpen, a folder:
  // CannotEnter), unless it merely went or is no file or folder.
  void SayNotOpened(const std::string& path, std::error_code error, NotScannedReason reason);
  void SayDatabaseNotLoaded(const std::string& path, const std::string& problem);
  // Puts the imported set to use for the entry into the context.
  void TakeImportedSet();

  ScanContext& context_;
  FileScanner& scanner_;
  ScanDriverSetup setup_;
  MountView mounts_{{}};  // read at the start of each entry
  FileScanPool* pool_ = nullptr;  // during a folder entry scanned by several threads
  std::optional<ImportedSetWatch> imported_;  // made at the first entry
};

}  // namespace kv
