#pragma once
// The signatures a scan uses, as the window tells the user about them: the
// ones shipped in the program folder, and the imported set (the first one
// found where the scanner looks for it), or why there is none.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "imported/set/imported_set.h"

namespace kv {

struct ImportedSetInUse {
  std::string path;
  ImportedSetCounts counts;
  std::int64_t importTime = 0;        // seconds since the epoch
  std::vector<std::string> origins;   // the databases it was imported from
};

struct SignatureSources {
  std::string programFolder;  // ends with "/"
  std::uint64_t shippedCount = 0;
  // The set the scans use; unset when none was found or it cannot be used.
  std::optional<ImportedSetInUse> imported;
  // A set that was found but cannot be used: its file and why (English).
  std::string unusablePath;
  std::string unusableReason;
  // The files looked for, in their order.
  std::vector<std::string> placesLookedIn;
};

// What the window is given to find them out, for the program in
// `programFolder` (ending with "/"); tests give their own.
using SignatureSourcesReader = std::function<SignatureSources(const std::string& programFolder)>;

// Reads the program folder's signature list and maps the imported set as a
// scan would. Cheap: nothing is parsed.
SignatureSources ReadSignatureSources(const std::string& programFolder);

}  // namespace kv
