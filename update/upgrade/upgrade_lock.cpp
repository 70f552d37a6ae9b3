#include "update/upgrade/upgrade_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/files/file_calls.h"

namespace kv {

namespace {

bool MeansNotWritable(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// Members go at most this deep below the program folder; a deeper tree is not
// the program's.
constexpr int kLeftoverDepth = 16;

}  // namespace

UpgradeLock::UpgradeLock(const std::string& programFolder) {
  // The superuser passes every permission check, and an ordinary user may own
  // an old lock file: the folder's own write access is what decides.
  if (::faccessat(AT_FDCWD, programFolder.c_str(), W_OK | X_OK, AT_EACCESS) != 0 && MeansNotWritable(errno)) {
    error_ = errno;
    state_ = State::NotWritable;
    return;
  }
  file_ = Descriptor(sys::Open(programFolder + kUpgradeLockFile, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644));
  if (!file_.IsOpen()) {
    error_ = errno;
    state_ = MeansNotWritable(error_) ? State::NotWritable : State::Failed;
    return;
  }
  int locked = 0;
  while ((locked = ::flock(file_.Get(), LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (locked != 0) {
    error_ = errno;
    state_ = error_ == EWOULDBLOCK ? State::Busy : State::Failed;
    file_.Reset();
    return;
  }
  state_ = State::Held;
}

void RemoveUpgradeLeftovers(const std::string& programFolder) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::recursive_directory_iterator walk(programFolder, fs::directory_options::skip_permission_denied, error);
  for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
    const fs::directory_entry& entry = *walk;
    if (walk.depth() >= kLeftoverDepth) walk.disable_recursion_pending();
    std::error_code statError;
    if (entry.is_symlink(statError)) {
      walk.disable_recursion_pending();
    } else if (entry.is_directory(statError)) {
      continue;
    }
    if (entry.path().filename().string().starts_with(kUpgradeTemporaryPrefix)) {
      static_cast<void>(sys::Unlink(entry.path().string()));
    }
  }
}

}  // namespace kv
