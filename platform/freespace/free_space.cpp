/*
 * Finds the free space for a path that may not exist yet. It walks up to the nearest existing
 * folder and asks statvfs about that folder; FreeBytesFor turns every failure into 0.
 */
#include "platform/freespace/free_space.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

namespace kv {

namespace {

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::optional<std::string> NearestExistingFolder(const std::string& path) {
  if (path.empty() || path.front() != '/') return std::nullopt;
  std::string folder = path;
  for (;;) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (IsFolder(folder)) return folder;
    if (folder == "/") return std::nullopt;  // a root that is no folder: nothing to ask
    // Keeps the slash, so "/a/b" becomes "/a/", which the next pass trims to "/a" and then "/".
    folder.erase(folder.rfind('/') + 1);
  }
}

std::optional<std::uint64_t> FreeBytesOfFolder(const std::string& folder) {
  struct statvfs fs {};
  if (::statvfs(folder.c_str(), &fs) != 0) return std::nullopt;
  // Both factors are widened to 64 bits before they are multiplied.
  return static_cast<std::uint64_t>(fs.f_bavail) * static_cast<std::uint64_t>(fs.f_frsize);
}

std::uint64_t FreeBytesFor(const std::string& path) {
  const std::optional<std::string> folder = NearestExistingFolder(path);
  if (!folder) return 0;
  return FreeBytesOfFolder(*folder).value_or(0);
}

}  // namespace kv
