#include "session/internet/watch_table.h"

#include <algorithm>

namespace kv {

WatchTarget WatchTargetOf(const std::string& entry, const std::vector<MountPoint>& mounts) {
  WatchTarget target{entry, false};
  if (target.Folder.size() > 1 && target.Folder.back() == '/') target.Folder.pop_back();
  target.DriveRoot = !target.Folder.empty() && IsMountPoint(mounts, target.Folder);
  return target;
}

void WatchTable::StartWatching(const std::vector<std::string>& folders, const ProfileFile& settings,
                               const std::vector<MountPoint>& mounts) {
  StopWatching();
  const std::size_t count = std::min(folders.size(), kMaxWatchSlots);
  for (std::size_t j = 0; j < count; ++j) {
    const WatchTarget target = WatchTargetOf(folders[j], mounts);
    const bool wholeTree = !target.DriveRoot || settings.ReadBool("Internet", "SUB", false);
    std::optional<ChangeWatch> watch =
        ChangeWatch::Open(target.Folder, wholeTree ? WatchScope::Subtree : WatchScope::TopLevel);
    if (watch) slots_.push_back({std::move(*watch), static_cast<int>(j)});
  }
}

void WatchTable::StopWatching() { slots_.clear(); }

std::optional<std::size_t> WatchTable::WaitForSlot(std::chrono::milliseconds timeout) {
  std::vector<ChangeWatch*> watches;
  watches.reserve(slots_.size());
  for (WatchSlot& slot : slots_) watches.push_back(&slot.Watch);
  return WaitForAnyChange(watches, timeout);
}

std::optional<int> WatchTable::TakeSignalledFolder() {
  const std::optional<std::size_t> signalled = WaitForSlot(std::chrono::milliseconds::zero());
  if (!signalled) return std::nullopt;
  WatchSlot& slot = slots_[*signalled];
  slot.Watch.Rearm();
  return slot.FolderIndex;
}

void WatchTable::DrainWatches(std::chrono::milliseconds timeout) {
  while (const std::optional<std::size_t> signalled = WaitForSlot(timeout)) slots_[*signalled].Watch.Rearm();
}

void PollDownloadFolders(WatchTable& table, const FolderScanPoster& post) {
  const std::optional<int> folder = table.TakeSignalledFolder();
  if (folder && post) post(*folder);
}

}  // namespace kv
