#pragma once
// The system-area check of a drive root: its boot sector and, when the sector
// reader delivers it, its partition sector are matched against the sector
// signatures, and each infected sector becomes one report line. The check only
// finds; it never writes to a disk.
//
// The sectors come from the block device behind the mount point. A drive with
// no block device (tmpfs, a network share) has no system area: the check is
// skipped. When the device cannot be read (a user without disk rights), the
// sector reader "SAFEBOOT.EXE" in the program folder is started with the
// argument vector (its path, the drive root), in the program folder, and has a
// time-out to write the file "SAFEBOOT" there. A reader that overruns is killed
// and its file is not read.
//
// The file holds the boot sector and optionally the partition sector. A file
// of 1 to 511 bytes is matched as a boot sector whose missing bytes are zero,
// never with bytes left in the buffer by something else; a file of 513 to 1023
// bytes gives the boot sector only.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "catalogue/message_catalogue.h"
#include "scan/systemarea/sector_reads.h"
#include "scan/context/scan_context.h"

namespace kv {

inline constexpr const char* kSectorReaderName = "SAFEBOOT.EXE";
inline constexpr const char* kSectorReaderOutput = "SAFEBOOT";
inline constexpr std::chrono::milliseconds kSectorReaderTimeout{5000};

// How the check reaches the sectors. The defaults are the real ones; tests put
// a file of sectors in place of a device and a script in place of the reader.
struct SystemAreaAccess {
  // The device behind a drive root, or nullopt when there is none.
  std::function<std::optional<std::string>(const std::string& driveRoot)> ResolveDevice = MountedBlockDevice;
  // The sector reader to start; empty: the program folder + kSectorReaderName.
  std::string SectorReader;
  std::chrono::milliseconds ReaderTimeout = kSectorReaderTimeout;
  // Drains the change notifications of the watched download folders, so the
  // sector reader's file does not look like a download; empty: nothing to drain.
  std::function<void()> DrainWatches;
};

// Checks the system area of `driveRoot` (a mount point, ending in "/"). The
// database is loaded and the match window is on the context's engine buffer,
// which the sectors are read into. Adds "Boot Sector " and "Partition " lines
// (rfInfectedSystemArea, column 1) and counts them in InfectedFound.
void CheckSystemArea(ScanContext& context, const std::string& driveRoot, const SystemAreaAccess& access,
                     const MessageLookup& message);

}  // namespace kv
