/*
 * Parses /proc/self/mountinfo into mount points and answers questions about them: which paths can
 * be scanned, whether a path is exactly a mount point, and which block device is mounted there.
 * ParseMountInfo decodes the \ooo escapes in each path and removes trailing slashes. The lookups
 * strip the slash from their argument the same way, so the two compare equal.
 */
#include "platform/mounts/mounts.h"

#include <sys/stat.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string_view>

namespace kv {

namespace {

// mountinfo writes blanks, tabs, new lines and backslashes as \ooo.
std::string Unescape(const std::string& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // The three octal digits sit at i+1 to i+3, so i + 3 must still lie inside the field. For
    // example, "\040" gives 0*64 + 4*8 + 0 = 32, a blank.
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string_view digits(field.data() + i + 1, 3);
      if (digits.find_first_not_of("01234567") == std::string_view::npos) {
        out += static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0'));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::vector<MountPoint> ParseMountInfo(const std::string& text) {
  std::vector<MountPoint> mounts;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // id parent major:minor root mount-point options [optional...] - fstype source super-options
    std::istringstream fields(line);
    std::vector<std::string> before;
    std::string field;
    while (fields >> field && field != "-") before.push_back(field);
    std::string fileSystem, source;
    // A line is skipped when it has no separator, has fewer than five fields before it (the mount
    // point is the fifth), or lacks the type and source after it.
    if (field != "-" || before.size() < 5 || !(fields >> fileSystem >> source)) continue;
    // The path is kept as the lookups below compare it: without a trailing "/".
    mounts.push_back({WithoutTrailingSlash(Unescape(before[4])), Unescape(source), fileSystem});
  }
  return mounts;
}

std::vector<MountPoint> ReadMountPoints() {
  std::ifstream in("/proc/self/mountinfo");
  std::ostringstream text;
  // A file that could not be opened gives empty text, and so no mounts.
  text << in.rdbuf();
  return ParseMountInfo(text.str());
}

bool IsPseudoFileSystem(const std::string& fileSystem) {
  // A type counts as pseudo only when it exactly matches an entry of this list, with case
  // mattering.
  static constexpr std::array<std::string_view, 22> kPseudo = {
      "proc",     "sysfs",      "devtmpfs",    "devpts",  "cgroup",   "cgroup2",
      "securityfs", "debugfs",  "tracefs",     "pstore",  "bpf",      "configfs",
      "fusectl",  "mqueue",     "hugetlbfs",   "binfmt_misc", "autofs", "efivarfs",
      "selinuxfs", "rpc_pipefs", "nsfs",       "overlay_internal"};
  for (std::string_view pseudo : kPseudo) {
    if (fileSystem == pseudo) return true;
  }
  return false;
}

std::vector<std::string> ScannableMountPoints(const std::vector<MountPoint>& mounts) {
  std::vector<std::string> paths;
  for (const MountPoint& m : mounts) {
    if (IsPseudoFileSystem(m.FileSystem)) continue;
    bool seen = false;
    // Paths are de-duplicated, keeping the first occurrence, so the result stays in mount order.
    for (const std::string& p : paths) seen = seen || p == m.Path;
    if (!seen) paths.push_back(m.Path);
  }
  return paths;
}

bool IsMountPoint(const std::vector<MountPoint>& mounts, const std::string& path) {
  const std::string wanted = WithoutTrailingSlash(path);
  for (const MountPoint& m : mounts) {
    if (m.Path == wanted) return true;
  }
  return false;
}

std::optional<std::string> BlockDeviceOf(const std::vector<MountPoint>& mounts, const std::string& path) {
  const std::string wanted = WithoutTrailingSlash(path);
  // The last mount at a path is the one that is visible.
  std::optional<std::string> device;
  for (const MountPoint& m : mounts) {
    if (m.Path != wanted) continue;
    struct stat st {};
    // Each match resets the result, so when a later mount at the same path has a source that is
    // not a block device, the answer is nullopt.
    device.reset();
    // A source such as "proc", or a path that does not exist, fails stat or the block check and
    // gives no device.
    if (::stat(m.Device.c_str(), &st) == 0 && S_ISBLK(st.st_mode)) device = m.Device;
  }
  return device;
}

}  // namespace kv
