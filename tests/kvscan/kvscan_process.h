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

struct KvscanStart {
  std::vector<std::string> args;
  std::string configHome;         // becomes XDG_CONFIG_HOME and HOME
  std::string workingFolder;      // the current folder; empty: unchanged
  std::string stdoutPath;         // where stdout goes; empty: collected
  std::vector<std::string> environment;  // "NAME=value" added to the parent's
};

// A kvscan started in the background, for tests that signal it.
class KvscanProcess {
 public:
  explicit KvscanProcess(KvscanStart start);
  ~KvscanProcess();
  KvscanProcess(const KvscanProcess&) = delete;
  KvscanProcess& operator=(const KvscanProcess&) = delete;

  void Signal(int signal) const;
  // Waits for the end; exitCode is 128 + the signal for a process a signal ended.
  KvscanResult Wait();

 private:
  KvscanStart start_;
  std::string outPath_;
  std::string errPath_;
  int pid_ = -1;
};

// `configHome` becomes XDG_CONFIG_HOME and HOME; `workingFolder` the current
// folder (empty: unchanged); stdout goes to `stdoutPath` when one is given.
// The locale is `lang` alone (LANG; LC_ALL and LC_MESSAGES unset), none when
// empty.
KvscanResult RunKvscan(const std::vector<std::string>& args, const std::string& configHome,
                       const std::string& workingFolder = {}, const std::string& stdoutPath = {},
                       const std::string& lang = {});

}  // namespace kv::test
