#pragma once
// The folders the walk is inside, from the entry's folder down to the one it
// is listing, each with its listing and how far the walk has come in it. The
// walk is a loop over this stack, never a recursion, so no depth of folders
// can exhaust the thread's stack.
//
// A folder is opened relative to its parent's descriptor and its files
// relative to its own, so no path is ever longer than one name. Holding a
// descriptor per level would run out of descriptors in a deep tree: only the
// deepest kOpenLevels levels keep theirs. When the walk climbs back to a level
// whose descriptor was closed, it reopens it as ".." of the level below and
// checks that it is the same folder (device and inode); if the tree was moved
// meanwhile the climb fails and the walk ends rather than walk some other
// folder.
//
// A folder that is already on the stack (reached again through a bind mount
// of one of its parents) is not entered a second time: the walk would never
// end, and every file under it is being scanned once already.

#include <sys/types.h>

#include <cstddef>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/files/descriptor.h"
#include "scan/driver/folder_listing.h"

namespace kv {

struct FolderLevel {
  Descriptor Folder;  // closed while the level is far above the current one
  dev_t Device = 0;
  ino_t Inode = 0;
  std::vector<FolderEntry> Entries;
  std::size_t Next = 0;        // the entry the walk handles next
  std::size_t PathLength = 0;  // the length of the folder's path, its final "/" included
};

class FolderStack {
 public:
  static constexpr std::size_t kOpenLevels = 64;

  enum class PushResult { Entered, AlreadyEntered, CannotList };

  // Lists the opened `folder` and makes it the current level; a folder that
  // could not be opened gives CannotList with the error it came with.
  PushResult Push(OpenedFolder folder, std::size_t pathLength);
  // Why the last Push gave CannotList.
  std::error_code ListError() const { return listError_; }
  // Leaves the current level. False when the level above could not be
  // reopened as the folder it was: the stack is then empty.
  bool Pop();

  bool Empty() const { return levels_.empty(); }
  // Levels below the first one (the entry's folder is depth 0).
  std::size_t Depth() const { return levels_.empty() ? 0 : levels_.size() - 1; }
  FolderLevel& Current() { return levels_.back(); }

 private:
  std::vector<FolderLevel> levels_;
  std::set<std::pair<dev_t, ino_t>> onStack_;
  std::error_code listError_;
  std::size_t firstOpen_ = 0;  // the levels below this index have their descriptor closed
};

}  // namespace kv
