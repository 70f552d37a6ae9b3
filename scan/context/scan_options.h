#pragma once
// The switches of the scan in progress and the counters of the resource being
// scanned. The program owns one ScanOptions; the scan runs set it before each
// run, the Stop commands set StopRequested, and the driver and the file scanner
// read it.

#include <array>
#include <cstdint>
#include <string>

namespace kv {

// Three characters each; "?" matches any character.
using ExtensionPatternList = std::array<std::string, 8>;

// The patterns of a scan started by a command, in their order.
inline const ExtensionPatternList kCommandRunPatterns = {"COM", "EXE", "SYS", "OV?",
                                                          "DLL", "DO?", "XLS", "ZIP"};
// The patterns of a scan started by a request (schedule, download folders).
inline const ExtensionPatternList kRequestRunPatterns = {"COM", "EXE", "XLS", "OV?",
                                                          "DLL", "DO?", "SYS", "ZIP"};

struct ScanOptions {
  bool CheckArchives = true;
  // Every regular file is scanned, whatever its extension (the filter still
  // gives archives and documents their kind).
  bool AllFiles = false;
  bool CheckSubfolders = true;
  bool FilterActive = false;
  bool StopRequested = false;
  bool ScanRunning = false;
  ExtensionPatternList ExtensionPatterns = kCommandRunPatterns;
};

struct ScanCounters {
  std::uint32_t FilesSeen = 0;
  std::uint32_t FilesScanned = 0;
  std::uint32_t InfectedFound = 0;
  std::uint32_t ArchivesOpened = 0;
  // The entry was not scanned at all: its signature database would not load.
  // Its report holds the error instead of a summary.
  bool DatabaseNotLoaded = false;

  // Adds the counts (a worker's, an entry's into the totals); the flag is the
  // entry's own and stays.
  ScanCounters& operator+=(const ScanCounters& other) {
    FilesSeen += other.FilesSeen;
    FilesScanned += other.FilesScanned;
    InfectedFound += other.InfectedFound;
    ArchivesOpened += other.ArchivesOpened;
    return *this;
  }
};

}  // namespace kv
