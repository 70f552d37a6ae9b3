#pragma once
// A resident scanner under test: a tmpfs of its own, mounted in a private
// mount namespace (so nothing else on the machine is ever marked), and
// kvresident started as a child process that marks only that tmpfs. A
// watchdog thread kills the daemon when a test overruns its bound, and the
// daemon dies with the test process, so no open can stay blocked.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "tests/support/files/scratch_folder.h"

namespace kv::test {

// Why these tests cannot run here (not root, no namespace, no tmpfs), or nothing.
std::optional<std::string> ResidentTestsUnavailable();

class ResidentHarness {
 public:
  // The bound of a whole test: past it the daemon is killed.
  static constexpr std::chrono::seconds kTestBound{90};

  ResidentHarness();
  ~ResidentHarness();
  ResidentHarness(const ResidentHarness&) = delete;
  ResidentHarness& operator=(const ResidentHarness&) = delete;

  // The tmpfs, ending with "/".
  const std::string& Root() const { return root_; }
  std::string Write(const std::string& name, const std::string& bytes, mode_t mode = 0644) const;

  // Starts kvresident with `settings` added to "[Resident]" and Include=Root().
  // False when it did not say "ready" in time (its stderr is then in Errors()).
  bool Start(const std::string& settings = {}, const std::vector<std::string>& arguments = {});
  // Writes the settings file anew (for a SIGHUP).
  void WriteSettings(const std::string& text) const;
  pid_t DaemonPid() const { return daemon_; }
  // Waits for the daemon to end (after a signal); its exit status or -1.
  int WaitForExit(std::chrono::milliseconds bound);
  void Kill(int signal) const;

  std::string SocketPath() const { return aux_ / "driver.sock"; }
  std::string LogPath() const { return aux_ / "resident.log"; }
  std::string ConfigPath() const { return aux_ / "resident.ini"; }
  std::string Errors() const;
  std::string Log() const;

  // `kvresident --status` against this daemon's socket: its output, and its
  // exit status in `exitStatus`.
  std::string StatusCommand(int& exitStatus) const;

  // The daemon's status text (empty when it does not answer).
  std::string Status() const;
  // Polls the status until `wanted` is a line of it, within `bound`.
  bool WaitForStatusLine(const std::string& wanted, std::chrono::milliseconds bound = std::chrono::seconds(10)) const;

 private:
  void Watch();

  ScratchFolder aux_{"kvresident"};
  std::string mountPoint_;
  std::string root_;
  pid_t daemon_ = -1;
  int readyPipe_ = -1;
  std::atomic<bool> finished_{false};
  std::thread watchdog_;
};

// errno of open(path, O_RDONLY) in this process, 0 when it opened.
int OpenError(const std::string& path);

// Runs `body` in a child process and returns its exit status, or -1 when
// it has not ended within `bound` (it is then killed).
int InChild(const std::function<int()>& body, std::chrono::milliseconds bound);

}  // namespace kv::test
