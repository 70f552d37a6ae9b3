#pragma once
// What the folder walk needs to know of the mounted file systems: which
// folders are drive roots (the root of a mounted file system, "/" included),
// and which lie on a kernel pseudo file system (proc, sysfs, devtmpfs,
// cgroup...) whose "files" are live kernel state and must never be walked.
// The table is read once per resource entry.

#include <string>
#include <vector>

#include "platform/mounts/mounts.h"

namespace kv {

class MountView {
 public:
  explicit MountView(std::vector<MountPoint> mounts) : mounts_(std::move(mounts)) {}

  // True when `folder` (with or without its trailing "/") is a mount point.
  bool IsDriveRoot(const std::string& folder) const;

  // True when the file system that holds `folder` (the mount at the longest
  // leading part of its path; the last one mounted there) is a pseudo one.
  bool IsOnPseudoFileSystem(const std::string& folder) const;

 private:
  std::vector<MountPoint> mounts_;
};

}  // namespace kv
