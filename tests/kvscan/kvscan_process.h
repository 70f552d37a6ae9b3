#pragma once
// Runs the built kvscan as a real process, from the build's program folder,
// with a home and settings folder of its own, and collects what it printed.

#include <string>
#include <vector>

namespace kv::test {

struct KvscanResult {
  int exitCode = -1;
  std::string out;
  std::string err;

  // stdout split at "\n" (the last line's end dropped).
  std::vector<std::string> Lines() const;
};

// `configHome` becomes XDG_CONFIG_HOME and HOME; `workingFolder` the current
// folder (empty: unchanged); stdout goes to `stdoutPath` when one is given.
KvscanResult RunKvscan(const std::vector<std::string>& args, const std::string& configHome,
                       const std::string& workingFolder = {}, const std::string& stdoutPath = {});

}  // namespace kv::test
