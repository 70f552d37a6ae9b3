#include "platform/inotify/change_watch.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "platform/inotify/inotify_events.h"
#include "platform/mounts/mounts.h"

namespace kv {

namespace {

// Events that signal: a file's contents written or truncated, a file moved in.
constexpr std::uint32_t kSignalMask = IN_MODIFY | IN_MOVED_TO;
// A subtree watch also follows folders being created and moved in and out.
constexpr std::uint32_t kSubtreeMask = kSignalMask | IN_CREATE | IN_MOVED_FROM;

std::uint32_t MaskFor(WatchScope scope) { return scope == WatchScope::Subtree ? kSubtreeMask : kSignalMask; }

std::string WithoutTrailingSlashes(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder == "/" ? folder + name : folder + "/" + name;
}

// The kind of a directory entry without following a link; DT_UNKNOWN when it
// cannot be told.
unsigned char EntryType(const std::string& path, const dirent& entry) {
  if (entry.d_type != DT_UNKNOWN) return entry.d_type;
  struct stat status;
  if (::lstat(path.c_str(), &status) != 0) return DT_UNKNOWN;
  if (S_ISDIR(status.st_mode)) return DT_DIR;
  if (S_ISLNK(status.st_mode)) return DT_LNK;
  return DT_REG;
}

}  // namespace

ChangeWatch::ChangeWatch(int descriptor, std::string folder, WatchScope scope)
    : inotify_(descriptor), folder_(std::move(folder)), scope_(scope) {}

std::optional<ChangeWatch> ChangeWatch::Open(const std::string& folder, WatchScope scope) {
  if (folder.empty()) return std::nullopt;
  const int descriptor = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (descriptor < 0) return std::nullopt;
  ChangeWatch watch(descriptor, WithoutTrailingSlashes(folder), scope);

  // The root may be reached through a link the user chose; below it, links
  // are never followed.
  const int root = ::inotify_add_watch(descriptor, watch.folder_.c_str(), MaskFor(scope) | IN_ONLYDIR);
  if (root < 0) return std::nullopt;
  watch.folders_.emplace(root, watch.folder_);
  watch.rootWatch_ = root;

  if (scope == WatchScope::Subtree) {
    for (const MountPoint& mount : ReadMountPoints()) {
      if (IsPseudoFileSystem(mount.FileSystem)) watch.pseudoMounts_.insert(mount.Path);
    }
    watch.WatchTree(watch.folder_);
  }
  return watch;
}

ChangeWatch::ChangeWatch(ChangeWatch&& other) noexcept
    : inotify_(std::move(other.inotify_)),
      folder_(std::move(other.folder_)),
      scope_(other.scope_),
      signalled_(std::exchange(other.signalled_, false)),
      rootWatch_(std::exchange(other.rootWatch_, -1)),
      folders_(std::move(other.folders_)),
      pseudoMounts_(std::move(other.pseudoMounts_)) {
  other.folders_.clear();
}

ChangeWatch& ChangeWatch::operator=(ChangeWatch&& other) noexcept {
  if (this != &other) {
    Close();
    inotify_ = std::move(other.inotify_);
    folder_ = std::move(other.folder_);
    scope_ = other.scope_;
    signalled_ = std::exchange(other.signalled_, false);
    rootWatch_ = std::exchange(other.rootWatch_, -1);
    folders_ = std::move(other.folders_);
    other.folders_.clear();
    pseudoMounts_ = std::move(other.pseudoMounts_);
  }
  return *this;
}

ChangeWatch::~ChangeWatch() { Close(); }

void ChangeWatch::Close() {
  inotify_.Reset();
  signalled_ = false;
  rootWatch_ = -1;
  folders_.clear();
}

bool ChangeWatch::Test() {
  ReadEvents();
  return signalled_;
}

void ChangeWatch::Rearm() {
  ReadEvents();
  signalled_ = false;
}

void ChangeWatch::ReadEvents() {
  if (!inotify_.IsOpen()) return;
  alignas(inotify_event) std::byte buffer[8192];
  for (;;) {
    const ssize_t got = ::read(inotify_.Get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // drained (EAGAIN) or failed: nothing more to read now

    for (const InotifyEvent& event : ParseInotifyEvents({buffer, static_cast<std::size_t>(got)})) {
      if (event.Mask & IN_Q_OVERFLOW) {
        signalled_ = true;
        // Folders created while events were lost would go unwatched.
        if (scope_ == WatchScope::Subtree) WatchTree(folder_);
        continue;
      }
      const auto known = folders_.find(event.Watch);
      if (known == folders_.end()) continue;  // a watch already given up
      if (event.Mask & IN_IGNORED) {
        folders_.erase(known);
        if (event.Watch == rootWatch_) rootWatch_ = -1;
        continue;
      }
      if (!(event.Mask & IN_ISDIR)) {
        if (event.Mask & kSignalMask) signalled_ = true;
        continue;
      }
      if (scope_ != WatchScope::Subtree || event.Name.empty()) continue;

      const std::string child = Join(known->second, event.Name);
      if (event.Mask & IN_MOVED_FROM) ForgetTree(child);
      if ((event.Mask & (IN_CREATE | IN_MOVED_TO)) && !pseudoMounts_.contains(child) && WatchTree(child)) {
        signalled_ = true;
      }
    }
  }
  if (rootWatch_ < 0) WatchRootAgain();
}

void ChangeWatch::WatchRootAgain() {
  bool holdsFile = false;
  if (scope_ == WatchScope::Subtree) {
    holdsFile = WatchTree(folder_);
    for (const auto& [watch, folder] : folders_) {
      if (folder == folder_) rootWatch_ = watch;
    }
  } else {
    const int root = ::inotify_add_watch(inotify_.Get(), folder_.c_str(), MaskFor(scope_) | IN_ONLYDIR);
    if (root < 0) return;  // not there yet: tried again at the next test
    rootWatch_ = root;
    folders_.insert_or_assign(root, folder_);
    if (DIR* listing = ::opendir(folder_.c_str())) {
      while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const unsigned char type = EntryType(Join(folder_, name), *entry);
        if (type != DT_DIR && type != DT_LNK) holdsFile = true;
      }
      ::closedir(listing);
    }
  }
  // Files that came with the new folder were written before it was watched.
  if (rootWatch_ >= 0 && holdsFile) signalled_ = true;
}

bool ChangeWatch::WatchTree(const std::string& top) {
  bool foundFile = false;
  std::vector<std::string> pending{top};
  std::unordered_set<int> walked;
  while (!pending.empty()) {
    const std::string folder = std::move(pending.back());
    pending.pop_back();

    const std::uint32_t follow = folder == folder_ ? 0 : IN_DONT_FOLLOW;
    const int watch = ::inotify_add_watch(inotify_.Get(), folder.c_str(), kSubtreeMask | IN_ONLYDIR | follow);
    // A folder that cannot be watched (gone already, no access, no watches
    // left) is left out; the rest of the tree is still watched.
    if (watch < 0) continue;
    // The same folder reached twice (a bind mount of a parent) is walked once.
    if (!walked.insert(watch).second) continue;
    const bool newFolder = folders_.insert_or_assign(watch, folder).second;

    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) continue;
    while (const dirent* entry = ::readdir(listing)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      const std::string path = Join(folder, name);
      const unsigned char type = EntryType(path, *entry);
      if (type == DT_DIR) {
        if (!pseudoMounts_.contains(path)) pending.push_back(path);
      } else if (type != DT_LNK && newFolder) {
        foundFile = true;
      }
    }
    ::closedir(listing);
  }
  return foundFile;
}

void ChangeWatch::ForgetTree(const std::string& folder) {
  const std::string below = folder + "/";
  for (auto it = folders_.begin(); it != folders_.end();) {
    if (it->second == folder || it->second.starts_with(below)) {
      ::inotify_rm_watch(inotify_.Get(), it->first);
      it = folders_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace kv
