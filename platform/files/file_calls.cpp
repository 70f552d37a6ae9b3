/*
 * Wraps each system call in Retried, which first asks an installed fault plan whether the call
 * fails, then makes it, and loops while either the plan or the system answers EINTR. Part shrinks
 * the byte count of a write the plan marks short. Close stands apart: it asks the plan once,
 * always closes and never loops.
 */
#include "platform/files/file_calls.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/files/fault_plan.h"

namespace kv::sys {

namespace {

// Makes `call` (given whether to move only part of a write) until it is not
// interrupted; an installed fault plan may fail it first.
template <class Call>
auto Retried(FileCall kind, Call call) -> decltype(call(false)) {
  // Each pass is one counted call for the plan, so an injected EINTR uses up one call number and
  // the retry is the next.
  for (;;) {
    bool shortWrite = false;
    if (FaultPlan* plan = InstalledFaultPlan()) {
      // An injected failure sets errno and returns -1 without making the call, so the file is left
      // as it was.
      if (const int injected = plan->Next(kind, shortWrite)) {
        errno = injected;
        if (injected == EINTR) continue;
        return -1;
      }
    }
    const auto result = call(shortWrite);
    // Only an interrupted call is made again; any other failure goes back with its errno.
    if (result < 0 && errno == EINTR) continue;
    return result;
  }
}

// A short write moves half, at least one byte: 10 bytes become 5, and 1 byte stays 1.
std::size_t Part(std::size_t count, bool shortWrite) { return shortWrite ? std::max<std::size_t>(1, count / 2) : count; }

}  // namespace

int Open(const std::string& path, int flags, mode_t mode) {
  return Retried(FileCall::Open, [&](bool) { return ::open(path.c_str(), flags, mode); });
}

int OpenAt(int folderFd, const std::string& name, int flags, mode_t mode) {
  return Retried(FileCall::Open, [&](bool) { return ::openat(folderFd, name.c_str(), flags, mode); });
}

int MakeTemporary(std::string& pattern) {
  const std::string original = pattern;
  return Retried(FileCall::Open, [&](bool) {
    // mkostemp may have filled in the X's before failing, so each try starts from the caller's
    // pattern.
    pattern = original;  // a failed try may have filled in the X's
    return ::mkostemp(pattern.data(), O_CLOEXEC);
  });
}

ssize_t PRead(int fd, void* into, std::size_t count, off_t offset) {
  return Retried(FileCall::Read, [&](bool) { return ::pread(fd, into, count, offset); });
}

ssize_t Write(int fd, const void* data, std::size_t count) {
  return Retried(FileCall::Write, [&](bool shortWrite) { return ::write(fd, data, Part(count, shortWrite)); });
}

ssize_t PWrite(int fd, const void* data, std::size_t count, off_t offset) {
  return Retried(FileCall::Write,
                 [&](bool shortWrite) { return ::pwrite(fd, data, Part(count, shortWrite), offset); });
}

int FSync(int fd) {
  return Retried(FileCall::Sync, [&](bool) { return ::fsync(fd); });
}

int Rename(const std::string& from, const std::string& to) {
  return Retried(FileCall::Rename, [&](bool) { return ::rename(from.c_str(), to.c_str()); });
}

int Link(const std::string& from, const std::string& to) {
  return Retried(FileCall::Link, [&](bool) { return ::link(from.c_str(), to.c_str()); });
}

int Unlink(const std::string& path) {
  return Retried(FileCall::Unlink, [&](bool) { return ::unlink(path.c_str()); });
}

int RenameNoReplaceAt(int fromFolder, const std::string& from, int toFolder, const std::string& to) {
  return Retried(FileCall::Rename,
                 [&](bool) { return ::renameat2(fromFolder, from.c_str(), toFolder, to.c_str(), RENAME_NOREPLACE); });
}

int LinkAt(int fromFolder, const std::string& from, int toFolder, const std::string& to) {
  return Retried(FileCall::Link, [&](bool) { return ::linkat(fromFolder, from.c_str(), toFolder, to.c_str(), 0); });
}

int UnlinkAt(int folder, const std::string& name) {
  return Retried(FileCall::Unlink, [&](bool) { return ::unlinkat(folder, name.c_str(), 0); });
}

int FTruncate(int fd, off_t length) {
  return Retried(FileCall::Truncate, [&](bool) { return ::ftruncate(fd, length); });
}

int FChmod(int fd, mode_t mode) {
  return Retried(FileCall::ChangeMode, [&](bool) { return ::fchmod(fd, mode); });
}

int FChown(int fd, uid_t owner, gid_t group) {
  // Counted as a mode change, so a plan aimed at ChangeMode hits FChmod and FChown alike.
  return Retried(FileCall::ChangeMode, [&](bool) { return ::fchown(fd, owner, group); });
}

int Close(int fd) {
  // Never retried: on Linux the descriptor is gone whatever close answers, and
  // a second close could hit a descriptor opened meanwhile.
  bool shortWrite = false;
  // The plan is asked before the close, so a failing close is still counted as one call.
  const int injected = InstalledFaultPlan() != nullptr ? InstalledFaultPlan()->Next(FileCall::Close, shortWrite) : 0;
  const int closed = ::close(fd);
  // The descriptor is already closed, as on a real close whose last writes failed. An injected
  // EINTR falls through to the real outcome.
  if (injected != 0 && injected != EINTR) {
    errno = injected;
    return -1;
  }
  // The descriptor is gone even when close was interrupted, so that counts as success.
  if (closed != 0 && errno == EINTR) return 0;
  return closed;
}

}  // namespace kv::sys
