#pragma once
// A fanotify group: the kernel's queue of file events for the marks it holds.
//
// The resident scanner keeps two groups. Permission events (an open, a
// program about to run) sit in a content-class group of their own with an
// unlimited queue: a group whose queue overflows lets its pending opens
// through unanswered, so nothing else may fill it. Close-after-write events
// go to a notification group beside it.
//
// Every event carries a descriptor for the file; reading through it raises
// no event, so the scanner never answers its own reads. The descriptor is
// closed with the event.

#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "platform/files/descriptor.h"

namespace kv {

struct FanotifyEvent {
  std::uint64_t Mask = 0;  // FAN_* bits
  pid_t Pid = 0;           // the process that caused it
  Descriptor File;         // the file, open for reading; may be closed (overflow)
  bool Overflowed = false;
};

class FanotifyGroup {
 public:
  enum class Kind { Permission, Notification };

  // A closed group; Open makes it usable.
  FanotifyGroup() = default;
  static FanotifyGroup Open(Kind kind, std::error_code& error);

  bool IsOpen() const { return fd_.IsOpen(); }
  int Fd() const { return fd_.Get(); }

  // Marks the whole file system that holds `path` for `mask`; where the file
  // system cannot be marked as one (an old kernel), the mount at `path`.
  std::error_code MarkFileSystem(const std::string& path, std::uint64_t mask);
  std::error_code UnmarkFileSystem(const std::string& path, std::uint64_t mask);

  // Sets (or drops) an ignore mask for the inode open at `fd`: its opens
  // cost nothing until it is written, truncated or the mask is dropped.
  std::error_code IgnoreInode(int fd, std::uint64_t mask);
  std::error_code StopIgnoringInode(int fd, std::uint64_t mask);

  // Reads the events that are there (waits for at least one unless the
  // descriptor is non-blocking). An empty list with no error: interrupted.
  std::vector<FanotifyEvent> Read(std::error_code& error);

  // Answers a permission event.
  std::error_code Answer(int eventFd, bool allow);

 private:
  explicit FanotifyGroup(int fd) : fd_(fd) {}
  std::vector<std::uint8_t> buffer_;
  Descriptor fd_;
};

// The path the kernel gives for an open descriptor ("" when it has none).
std::string PathOfDescriptor(int fd);

}  // namespace kv
