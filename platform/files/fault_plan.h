#pragma once
// A plan of one file-call failure, installed by tests to see what an
// operation does when the disk lets it down at any step: the Nth call of the
// file layer (counting every open, read, write, sync, rename, link, unlink,
// truncate, mode change and close from the moment the plan is installed)
// fails the way the plan says, and every other call goes through untouched.
//
// Nothing else in the programs installs a plan; with none installed the file
// calls cost one atomic pointer load each. One plan at a time, for one thread:
// the counting is not meant to be shared between threads.

#include <cstddef>
#include <vector>

namespace kv {

enum class FileCall { Open, Read, Write, Sync, Rename, Link, Unlink, Truncate, ChangeMode, Close };

enum class FaultKind {
  IoError,      // EIO
  NoSpace,      // ENOSPC
  Interrupted,  // EINTR: the layer retries the call, so nothing may change
  ShortWrite,   // a write moves only part of its bytes (other calls go through)
  Killed,       // the process is killed (SIGKILL) just before the call: a crash
};

const char* FileCallName(FileCall call);
const char* FaultKindName(FaultKind kind);

class FaultPlan {
 public:
  // Fails call number `failAt` (from 1) with `kind`; 0 fails nothing and only
  // counts, which tells a test how many calls an operation makes.
  explicit FaultPlan(std::size_t failAt = 0, FaultKind kind = FaultKind::IoError) : failAt_(failAt), kind_(kind) {}

  // Installs the plan for the file calls of the process until the guard goes.
  class Installed {
   public:
    explicit Installed(FaultPlan& plan);
    ~Installed();
    Installed(const Installed&) = delete;
    Installed& operator=(const Installed&) = delete;
  };

  // The calls seen so far, in order.
  const std::vector<FileCall>& Calls() const { return calls_; }
  // Whether the planned failure happened.
  bool Fired() const { return fired_; }
  // The number of the call that is to fail (from 1; 0 for none).
  std::size_t FailAt() const { return failAt_; }

  // How the file layer asks: the errno the call fails with, 0 when it goes
  // through. `shortWrite` is set for a write that is to move part of its bytes.
  int Next(FileCall call, bool& shortWrite);

 private:
  std::size_t failAt_;
  FaultKind kind_;
  std::vector<FileCall> calls_;
  bool fired_ = false;
};

// The installed plan, or null (the usual case).
FaultPlan* InstalledFaultPlan() noexcept;

}  // namespace kv
