/*
 * Push refuses a folder whose device and inode are already stacked, lists the rest whole, and
 * keeps descriptors only for the deepest kOpenLevels levels; Pop reopens a closed parent through
 * ".." and empties the whole stack if it is not the same folder.
 */
#include "scan/driver/folder_stack.h"

#include <sys/stat.h>

#include <cerrno>

namespace kv {

FolderStack::PushResult FolderStack::Push(OpenedFolder folder, std::size_t pathLength) {
  if (!folder.Folder.IsOpen()) {
    listError_ = folder.Error;
    return PushResult::CannotList;
  }
  struct stat st {};
  if (::fstat(folder.Folder.Get(), &st) != 0) {
    listError_ = std::error_code(errno, std::generic_category());
    return PushResult::CannotList;
  }
  if (onStack_.contains({st.st_dev, st.st_ino})) return PushResult::AlreadyEntered;

  FolderListing listing = ListFolder(folder.Folder.Get());
  if (listing.Entries.empty()) {  // even an empty folder lists "." and ".."
    listError_ = listing.Error ? listing.Error : std::make_error_code(std::errc::io_error);
    return PushResult::CannotList;
  }
  FolderLevel level;
  level.Entries = std::move(listing.Entries);
  level.Folder = std::move(folder.Folder);
  level.Device = st.st_dev;
  level.Inode = st.st_ino;
  level.PathLength = pathLength;
  levels_.push_back(std::move(level));
  onStack_.insert({st.st_dev, st.st_ino});

  // With 64 open levels, pushing a 65th closes the descriptor at firstOpen_ and moves firstOpen_
  // up by one.
  if (levels_.size() - firstOpen_ > kOpenLevels) levels_[firstOpen_++].Folder.Reset();
  return PushResult::Entered;
}

bool FolderStack::Pop() {
  FolderLevel& leaving = levels_.back();
  const std::size_t above = levels_.size() - 1;
  // The parent's descriptor is closed when its index lies below firstOpen_.
  if (above > 0 && above - 1 < firstOpen_) {
    FolderLevel& parent = levels_[above - 1];
    Descriptor reopened = OpenFolder(leaving.Folder.Get(), "..", false).Folder;
    struct stat st {};
    if (!reopened.IsOpen() || ::fstat(reopened.Get(), &st) != 0 || st.st_dev != parent.Device ||
        st.st_ino != parent.Inode) {
      // An emptied stack makes Empty true, so the walk ends rather than go on in a moved tree.
      levels_.clear();
      onStack_.clear();
      firstOpen_ = 0;
      return false;
    }
    parent.Folder = std::move(reopened);
    firstOpen_ = above - 1;
  }
  onStack_.erase({leaving.Device, leaving.Inode});
  levels_.pop_back();
  return true;
}

}  // namespace kv
