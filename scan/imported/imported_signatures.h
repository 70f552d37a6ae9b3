#pragma once
// Where the scanner finds the imported set, and the set as the scans share
// it. A per-user installation keeps it in its program folder; the Debian
// package keeps it in /var/lib/karvelon/, where the import service writes
// it after freshclam changed /var/lib/clamav. The program folder's set is
// read first: the first of the places that holds the file is the one used.

#include <cstdint>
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
// The same over places of the caller's choice, in order.
LoadedImportedSet LoadImportedSetFrom(const std::vector<std::string>& places);

// The set a scanning program keeps from one resource entry to the next. An
// import renames a new file over the old one, so the file is mapped again
// only when the first place that holds one now holds another file (another
// path, inode, size or modification time) than the one mapped last; a set
// in use by a scan stays mapped until that scan lets it go.
class ImportedSetWatch {
 public:
  explicit ImportedSetWatch(std::vector<std::string> places);

  // The set to scan the next entry with. `newProblem` is set when the file
  // found cannot be used and this is the first time this file was tried, so
  // a damaged set is said once, not once per entry.
  const LoadedImportedSet& Refresh(bool& newProblem);
  const LoadedImportedSet& Current() const { return loaded_; }

 private:
  struct FileIdentity {
    std::string path;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
  };

  std::vector<std::string> places_;
  bool loadedOnce_ = false;
  FileIdentity identity_;  // of the file mapped last; empty path: none was found
  LoadedImportedSet loaded_;
};

}  // namespace kv
