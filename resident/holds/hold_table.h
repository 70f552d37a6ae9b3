#pragma once
// Which processes asked the resident scanner to hold off (DriverHold) and
// how many times: a process's opens go unscanned while its count is above
// zero. A hold belongs to the process that sent it and nobody else, and ends
// with its DriverRelease or with the process: each holder is watched through
// a pidfd, which becomes readable when it exits (a pid reused later never
// inherits the hold).

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <vector>

#include "platform/files/descriptor.h"

namespace kv {

class HoldTable {
 public:
  // `pidfd` refers to `pid` (the peer's, taken from its socket); when it is
  // not open, one is made here, and a process that is gone gains nothing.
  void Hold(pid_t pid, Descriptor pidfd = {});
  void Release(pid_t pid);
  bool Holds(pid_t pid) const { return holders_.contains(pid); }
  std::size_t Count() const { return holders_.size(); }

  // The pidfds to watch, and the pid each stands for.
  std::vector<std::pair<int, pid_t>> Watched() const;
  // The process `pid` ended: its holds are gone.
  void Ended(pid_t pid) { holders_.erase(pid); }

 private:
  struct Holder {
    std::uint32_t Count = 0;
    Descriptor Pidfd;
  };
  std::map<pid_t, Holder> holders_;
};

// Opens a pidfd for `pid` (invalid when the process is gone).
Descriptor OpenPidfd(pid_t pid);

}  // namespace kv
