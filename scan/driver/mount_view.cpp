#include "scan/driver/mount_view.h"

namespace kv {

namespace {

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// True when `mount` is `path` or one of the folders above it, compared by
// whole path components ("/mnt/a" holds "/mnt/a/b" but not "/mnt/ab").
bool Holds(const std::string& mount, const std::string& path) {
  if (!path.starts_with(mount)) return false;
  return path.size() == mount.size() || mount == "/" || path[mount.size()] == '/';
}

}  // namespace

bool MountView::IsDriveRoot(const std::string& folder) const { return IsMountPoint(mounts_, folder); }

bool MountView::IsOnPseudoFileSystem(const std::string& folder) const {
  const std::string path = WithoutTrailingSlash(folder);
  const MountPoint* holder = nullptr;
  for (const MountPoint& mount : mounts_) {
    if (Holds(mount.Path, path) && (holder == nullptr || mount.Path.size() >= holder->Path.size())) {
      holder = &mount;
    }
  }
  return holder != nullptr && IsPseudoFileSystem(holder->FileSystem);
}

}  // namespace kv
