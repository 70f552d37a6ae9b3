/*
 * Counts holds per pid in an ordered map, each holder owning the pidfd that tells when it exits;
 * Watched lists those pidfds for the caller to poll, and Ended drops a holder outright.
 */
#include "resident/holds/hold_table.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace kv {

namespace {

// Far above what any honest program nests; a counter cannot be wound up forever.
constexpr std::uint32_t kMaxHoldsPerProcess = 1024;

}  // namespace

Descriptor OpenPidfd(pid_t pid) { return Descriptor(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))); }

void HoldTable::Hold(pid_t pid, Descriptor pidfd) {
  if (pid <= 0) return;
  auto found = holders_.find(pid);
  if (found == holders_.end()) {
    if (!pidfd.IsOpen()) pidfd = OpenPidfd(pid);
    if (!pidfd.IsOpen()) return;
    found = holders_.emplace(pid, Holder{0, std::move(pidfd)}).first;
  }
  // Counts stop at 1024: a process that holds 1030 times is freed by 1024 releases.
  if (found->second.Count < kMaxHoldsPerProcess) ++found->second.Count;
}

void HoldTable::Release(pid_t pid) {
  const auto found = holders_.find(pid);
  if (found == holders_.end()) return;
  // A release for an unknown pid is ignored; a count reaching zero drops the holder together with
  // its pidfd.
  if (--found->second.Count == 0) holders_.erase(found);
}

std::vector<std::pair<int, pid_t>> HoldTable::Watched() const {
  std::vector<std::pair<int, pid_t>> watched;
  for (const auto& [pid, holder] : holders_) watched.emplace_back(holder.Pidfd.Get(), pid);
  return watched;
}

}  // namespace kv
