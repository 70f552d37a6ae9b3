// Feeds arbitrary text to the parser of /proc/self/mountinfo and asks the
// questions the scanner asks of what it found. Besides the sanitizers'
// findings it stops on any broken promise:
//   - the mounts, written back in the kernel's own notation (blanks, line
//     breaks and backslashes as \ooo), do not parse to the same mounts;
//   - a mount is not a mount point by its own path, with or without a
//     trailing "/";
//   - a scannable mount point is not the path of a mount, is a pseudo file
//     system only, or is listed twice.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "platform/mounts/mounts.h"

namespace {

using kv::fuzz::Require;

// As the kernel writes a path or a mount source: characters that would split
// the field or the line, and the backslash, as three octal digits.
std::string Escaped(const std::string& field) {
  std::string out;
  for (const char c : field) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '\\') {
      out += '\\';
      out += static_cast<char>('0' + (byte >> 6));
      out += static_cast<char>('0' + ((byte >> 3) & 7));
      out += static_cast<char>('0' + (byte & 7));
    } else {
      out += c;
    }
  }
  // A field of just "-" would end the optional fields early.
  return out == "-" ? "\\055" : out.empty() ? "\\000" : out;
}

std::string MountInfoLine(const kv::MountPoint& mount) {
  return "36 35 98:0 / " + Escaped(mount.Path) + " rw,noatime shared:1 - " + mount.FileSystem + " " +
         Escaped(mount.Device) + " rw\n";
}

bool Same(const kv::MountPoint& a, const kv::MountPoint& b) {
  return a.Path == b.Path && a.Device == b.Device && a.FileSystem == b.FileSystem;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(kv::fuzz::AsText({data, size}));
  const std::vector<kv::MountPoint> mounts = kv::ParseMountInfo(text);

  std::string written;
  for (const kv::MountPoint& mount : mounts) {
    Require(!mount.FileSystem.empty());
    written += MountInfoLine(mount);
  }
  const std::vector<kv::MountPoint> again = kv::ParseMountInfo(written);
  Require(std::equal(mounts.begin(), mounts.end(), again.begin(), again.end(), Same));

  for (const kv::MountPoint& mount : mounts) {
    if (mount.Path.empty()) continue;
    Require(kv::IsMountPoint(mounts, mount.Path));
    if (mount.Path.back() != '/') Require(kv::IsMountPoint(mounts, mount.Path + "/"));
    (void)kv::BlockDeviceOf(mounts, mount.Path);
  }
  const std::vector<std::string> scannable = kv::ScannableMountPoints(mounts);
  for (std::size_t i = 0; i < scannable.size(); ++i) {
    Require(std::count(scannable.begin(), scannable.end(), scannable[i]) == 1);
    Require(std::any_of(mounts.begin(), mounts.end(), [&](const kv::MountPoint& m) {
      return m.Path == scannable[i] && !kv::IsPseudoFileSystem(m.FileSystem);
    }));
  }
  return 0;
}
