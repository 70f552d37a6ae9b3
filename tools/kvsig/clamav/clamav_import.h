#pragma once
// kvsig import: reads ClamAV databases (containers and loose files) and
// writes the imported set, all or nothing. A damaged container, a file that
// cannot be read or the set that cannot be written throws ImportError; a
// stop request throws ImportInterrupted. Either way the previous set stays
// as it was and no temporary file is left behind.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/kvsig/clamav/import_counts.h"

namespace kv::clamav {

struct ImportRequest {
  std::vector<std::string> sources;  // files and folders, read in this order
  std::string outputFolder;          // must exist
  std::int64_t importTime = 0;       // seconds since the epoch
  const std::atomic<bool>* stop = nullptr;
};

ImportCounts ImportClamavDatabases(const ImportRequest& request);

}  // namespace kv::clamav
