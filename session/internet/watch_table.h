#pragma once
// Internet mode's watches of the download folders. While the mode is on, each
// of the first eleven folders of the download list (imgLBox3) has a slot with
// its change notification and its index in the list; the main window's timer
// polls the slots and asks for a scan of the folder whose slot signalled.
//
// A folder is watched with everything below it, except a drive root (a mount
// point, "/" included), whose top level alone is watched unless "SUB" of
// section "Internet" of the settings file is true: a whole drive changes all
// the time. A folder that cannot be watched (missing, not a folder, no
// access) takes no slot, and the later folders move up.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/inotify/change_watch.h"
#include "platform/mounts/mounts.h"
#include "platform/profile/profile_file.h"

namespace kv {

inline constexpr std::size_t kMaxWatchSlots = 11;
// The drain's wait for the next change.
inline constexpr std::chrono::milliseconds kDrainTimeout{1000};

struct WatchSlot {
  ChangeWatch Watch;
  int FolderIndex = -1;  // the folder's index in the download list
};

// How a download-list entry is watched.
struct WatchTarget {
  std::string Folder;  // the entry without one trailing "/" ("/" stays "/")
  bool DriveRoot = false;
};
WatchTarget WatchTargetOf(const std::string& entry, const std::vector<MountPoint>& mounts);

// Asks the main window for a scan of one folder of the download list
// (WM_SCANREQUEST naming imgLBox3 and the folder's index).
using FolderScanPoster = std::function<void(int folderIndex)>;

class WatchTable {
 public:
  // StartWatching: the first kMaxWatchSlots entries of `folders` are watched,
  // in order, each in the next free slot. Watches held before are closed
  // first, so the slots always follow the list they were started from.
  void StartWatching(const std::vector<std::string>& folders, const ProfileFile& settings,
                     const std::vector<MountPoint>& mounts);
  // StopWatching: closes the handle of every slot; WatchCount becomes 0.
  void StopWatching();

  int WatchCount() const { return static_cast<int>(slots_.size()); }
  const std::vector<WatchSlot>& Slots() const { return slots_; }

  // The folder index of the lowest slot that has signalled, tested without
  // waiting; that slot is re-armed for the next change. nullopt: none.
  std::optional<int> TakeSignalledFolder();

  // The drain of the system-area check: waits up to `timeout` for a slot to
  // signal, re-arms it and waits again, until a wait times out or fails (at
  // once with no slots). The changes the check caused itself are then not
  // taken for downloads.
  void DrainWatches(std::chrono::milliseconds timeout = kDrainTimeout);

 private:
  std::optional<std::size_t> WaitForSlot(std::chrono::milliseconds timeout);

  std::vector<WatchSlot> slots_;
};

// The timer tick's poll (call it when no scan runs and the mode is on): at
// most one request per tick, for the lowest signalled slot; a folder that
// changes again is signalled at a later tick.
void PollDownloadFolders(WatchTable& table, const FolderScanPoster& post);

}  // namespace kv
