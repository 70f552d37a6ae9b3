/*
 * Turns a report entry back into an open folder and a name. NamesBelow splits the entry's text
 * below its resource into names. ReachScannedFile opens the resource, then goes down through those
 * names one folder at a time with O_NOFOLLOW, and checks the last name's device and inode against
 * Origin. NamesScannedFile uses the same split.
 */
#include "actions/scanned_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "platform/files/file_calls.h"

namespace kv {

namespace {

// The path below the resource, in its names; empty when the text does not lie
// below the resource or holds a name a walk never makes ("", ".", "..").
std::vector<std::string> NamesBelow(const ReportEntry& entry) {
  const std::string_view text = entry.TextOrEmpty();
  const std::string& resource = entry.Origin->Resource;
  // The resource must end in "/", so the split starts where a name starts. For example, resource
  // "/home/u/" and text "/home/u/a/b.exe" give the names "a" and "b.exe"; a text equal to the
  // resource gives none.
  if (resource.empty() || !resource.ends_with('/') || !text.starts_with(resource) || text.size() == resource.size()) {
    return {};
  }
  std::vector<std::string> names;
  std::size_t start = resource.size();
  for (;;) {
    const std::size_t slash = text.find('/', start);
    std::string name(text.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    // An empty name also rejects a doubled or trailing slash, as in "a//b" or "a/".
    if (name.empty() || name == "." || name == "..") return {};
    names.push_back(std::move(name));
    if (slash == std::string_view::npos) return names;
    start = slash + 1;
  }
}

std::string FolderProblem(int error) {
  if (error == ENOTDIR || error == ELOOP) {
    return "a folder on its way is no longer a folder (a link may have taken its place)";
  }
  return "a folder on its way cannot be opened: " + std::generic_category().message(error);
}

ReachedFile Unreached(std::string problem) {
  ReachedFile reached;
  reached.Problem = std::move(problem);
  return reached;
}

}  // namespace

bool NamesScannedFile(const ReportEntry& entry) { return entry.Origin.has_value() && !NamesBelow(entry).empty(); }

ReachedFile ReachScannedFile(const ReportEntry& entry) {
  if (!entry.Origin) return Unreached("it is not a file of its own");
  std::vector<std::string> names = NamesBelow(entry);
  if (names.empty()) return Unreached("it is not a file of its own");

  ReachedFile reached;
  // The resource itself is opened as the scan opened it: by the path the user
  // gave, links and all.
  reached.Folder.Reset(sys::Open(entry.Origin->Resource, O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!reached.Folder.IsOpen()) {
    return Unreached("the scanned folder cannot be opened: " + std::generic_category().message(errno));
  }
  // The last name is the file itself: it is only checked by fstatat, never opened, while every
  // earlier name must open as a folder.
  reached.Name = std::move(names.back());
  names.pop_back();
  for (const std::string& name : names) {
    Descriptor next(sys::OpenAt(reached.Folder.Get(), name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.IsOpen()) return Unreached(FolderProblem(errno));
    reached.Folder = std::move(next);
  }

  struct stat info {};
  if (::fstatat(reached.Folder.Get(), reached.Name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return Unreached(errno == ENOENT ? "it is no longer there" : std::generic_category().message(errno));
  }
  // The stat does not follow a link, so a link put in the file's place fails S_ISREG even when its
  // target matches.
  if (!S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_dev) != entry.Origin->Device ||
      static_cast<std::uint64_t>(info.st_ino) != entry.Origin->Inode) {
    return Unreached("it is not the file the scan found: another one has taken its place");
  }
  return reached;
}

std::string PathThroughDescriptor(const Descriptor& folder) {
  return "/proc/self/fd/" + std::to_string(folder.Get()) + "/";
}

}  // namespace kv
