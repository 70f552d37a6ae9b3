#pragma once
// Where the scanner finds the imported set, and the set as the scans share
// it. A per-user installation keeps it in its program folder; the Debian
// package keeps it in /var/lib/karvelon/, where the import service writes
// it after freshclam changed /var/lib/clamav. The program folder's set is
// read first: the first of the places that holds the file is the one used.

#include <memory>
#include <string>
#include <vector>

#include "imported/set/imported_set.h"

namespace kv {

inline constexpr const char* kSystemImportedFolder = "/var/lib/karvelon/";

// The imported-set files looked for, in order, for the program in
// `programFolder` (which ends with "/").
std::vector<std::string> ImportedSetPlaces(const std::string& programFolder);

struct LoadedImportedSet {
  std::shared_ptr<const ImportedSet> set;  // null when no place holds a usable set
  std::string path;                        // the file the set came from
  // Why the file found in `path` could not be used (damaged, another
  // version), in English; empty when there was no file or it loaded.
  std::string problem;
};

// Maps the first imported set found in ImportedSetPlaces. Cheap: the file is
// mapped, not read.
LoadedImportedSet LoadImportedSignatures(const std::string& programFolder);

}  // namespace kv
