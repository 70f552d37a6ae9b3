#pragma once
// The database files an import reads, from the paths given with --from: a
// file is read whatever its name; a folder gives its files of known kinds in
// name order. When a folder holds both NAME.cvd and NAME.cld (freshclam
// normally leaves one), only the one with the higher version is read, as
// ClamAV itself does.

#include <string>
#include <vector>

#include "tools/kvsig/clamav/database_kind.h"

namespace kv::clamav {

struct DatabaseFile {
  std::string path;
  DatabaseKind kind;
};

// Throws ImportError for a path that cannot be read or a file of no known kind.
std::vector<DatabaseFile> FindDatabaseFiles(const std::vector<std::string>& paths);

}  // namespace kv::clamav
