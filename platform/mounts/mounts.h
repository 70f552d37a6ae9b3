#pragma once
// The mounted file systems, read from /proc/self/mountinfo. A "drive" on Linux
// is the root of a mounted file system; its system area is the first sectors of
// the block device behind it, when there is one.

#include <optional>
#include <string>
#include <vector>

namespace kv {

struct MountPoint {
  std::string Path;        // where it is mounted, e.g. "/" or "/media/usb"
  std::string Device;      // the mount source, e.g. "/dev/sda1", or "proc"
  std::string FileSystem;  // e.g. "ext4", "vfat", "proc"
};

// Parses the text of a mountinfo file; lines that do not parse are skipped.
std::vector<MountPoint> ParseMountInfo(const std::string& text);
// The mounts of this process; empty when /proc is not available.
std::vector<MountPoint> ReadMountPoints();

// Kernel file systems that hold no user files and must never be walked.
bool IsPseudoFileSystem(const std::string& fileSystem);

// The mount points a user can scan, in mount order ("/" first).
std::vector<std::string> ScannableMountPoints(const std::vector<MountPoint>& mounts);

// True when `path` (with or without a trailing "/") is exactly a mount point.
bool IsMountPoint(const std::vector<MountPoint>& mounts, const std::string& path);

// The block device mounted at `path`, if the mount source is one.
std::optional<std::string> BlockDeviceOf(const std::vector<MountPoint>& mounts, const std::string& path);

}  // namespace kv
