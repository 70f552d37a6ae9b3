#pragma once
// Change notifications for a folder: the operating system signals when a file
// in the folder (or anywhere below it) changes size, and the program tests the
// signal, waits for it, re-arms it and closes it.
//
// Each ChangeWatch is one inotify descriptor, so a watch is one handle to poll
// and closing it gives back exactly one descriptor. A subtree watch puts an
// inotify watch on every folder below the root and follows the tree as it
// changes: a folder created or moved in is watched as soon as its event is
// read; symbolic links are not followed, and pseudo file systems (proc, sysfs,
// ...) mounted inside the tree are not entered.
//
// What signals: a file written or truncated (its size may have changed), or a
// file moved into a watched folder (it arrives with its size; downloads are
// often written under a temporary name and renamed when complete). A new
// folder that already holds files when it is found signals too, since those
// files were written before it could be watched. Creating a folder or an
// empty file does not signal, and neither does anything in a folder not under
// watch. When the kernel's event queue overflows, the watch signals, since a
// change may have been lost.
//
// A watched folder that is deleted (a download folder cleared by the user or
// a browser) is watched again as soon as a test finds it made anew; files it
// already holds then signal, since they were written before it was watched.
//
// The signal stays set until Rearm, which also drains the events read so far.

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/files/descriptor.h"

namespace kv {

enum class WatchScope {
  TopLevel,  // the files directly in the folder
  Subtree,   // the folder and every folder below it
};

class ChangeWatch {
 public:
  // A watch of `folder` (a symbolic link to a folder is followed for the root
  // only). nullopt when the folder is missing, not a folder, not accessible,
  // or the system has no watch left to give.
  static std::optional<ChangeWatch> Open(const std::string& folder, WatchScope scope);

  ChangeWatch(ChangeWatch&& other) noexcept;
  ChangeWatch& operator=(ChangeWatch&& other) noexcept;
  ChangeWatch(const ChangeWatch&) = delete;
  ChangeWatch& operator=(const ChangeWatch&) = delete;
  ~ChangeWatch();

  const std::string& Folder() const { return folder_; }
  WatchScope Scope() const { return scope_; }
  bool IsOpen() const { return inotify_.IsOpen(); }
  // The descriptor to poll; -1 once closed.
  int Descriptor() const { return inotify_.Get(); }
  // How many folders are under watch (1 for a top-level watch).
  std::size_t WatchedFolders() const { return folders_.size(); }

  // Tests the signal without waiting: reads what events are pending.
  bool Test();
  // Drains the pending events and clears the signal, so that only later
  // changes signal again.
  void Rearm();
  // Gives the descriptor back; a closed watch never signals. The destructor
  // closes too.
  void Close();

 private:
  ChangeWatch(int descriptor, std::string folder, WatchScope scope);

  // Reads every pending event, following the tree and setting the signal.
  void ReadEvents();
  // Watches `folder` and, for a subtree, every folder below it. Returns true
  // when a folder not watched before already held a file.
  bool WatchTree(const std::string& folder);
  // Forgets the watches of `folder` and everything below it (moved away).
  void ForgetTree(const std::string& folder);
  // The root folder's own watch went with the folder: puts it back when the
  // folder is there again.
  void WatchRootAgain();

  kv::Descriptor inotify_;
  std::string folder_;
  WatchScope scope_ = WatchScope::TopLevel;
  bool signalled_ = false;
  int rootWatch_ = -1;  // the watch descriptor of the folder itself; -1 while it is gone
  std::unordered_map<int, std::string> folders_;  // watch descriptor -> folder
  std::unordered_set<std::string> pseudoMounts_;  // never entered by a subtree walk
};

// Waits up to `timeout` for one of `watches` to signal and returns the index of
// the lowest signalled one; with a zero time-out it only tests. nullopt at the
// time-out, on a failure of the wait, and at once for an empty list.
std::optional<std::size_t> WaitForAnyChange(std::span<ChangeWatch* const> watches,
                                            std::chrono::milliseconds timeout);

}  // namespace kv
