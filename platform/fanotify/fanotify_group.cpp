/*
 * Wraps a fanotify descriptor. Open creates either a content-class group for permission events or
 * a notification group, both with unbounded queue and marks, and gives it a 64 KiB read buffer.
 * Marks go on a whole file system, falling back to a mount, or act as ignore masks on single
 * inodes. Read parses the packed records of one read into events that own their file descriptors.
 * Answer replies to a permission event by writing the event's descriptor and a verdict back to the
 * group.
 */
#include "platform/fanotify/fanotify_group.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kv {

namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

std::error_code Mark(int group, unsigned flags, std::uint64_t mask, int dirFd, const char* path) {
  if (::fanotify_mark(group, flags, mask, dirFd, path) == 0) return {};
  return LastError();
}

constexpr std::size_t kReadBufferSize = 64 * 1024;

}  // namespace

FanotifyGroup FanotifyGroup::Open(Kind kind, std::error_code& error) {
  const unsigned cls = kind == Kind::Permission ? FAN_CLASS_CONTENT : FAN_CLASS_NOTIF;
  // The second argument sets how the kernel opens each event's file descriptor: read-only,
  // large-file capable and closed on exec.
  const int fd = ::fanotify_init(cls | FAN_CLOEXEC | FAN_UNLIMITED_QUEUE | FAN_UNLIMITED_MARKS,
                                 O_RDONLY | O_LARGEFILE | O_CLOEXEC);
  // On failure the group is still returned, holding the failed descriptor, so callers must check
  // error.
  error = fd < 0 ? LastError() : std::error_code{};
  FanotifyGroup group(fd);
  group.buffer_.resize(kReadBufferSize);
  return group;
}

std::error_code FanotifyGroup::MarkFileSystem(const std::string& path, std::uint64_t mask) {
  const std::error_code whole = Mark(Fd(), FAN_MARK_ADD | FAN_MARK_FILESYSTEM, mask, AT_FDCWD, path.c_str());
  // Only EINVAL, which a kernel without FAN_MARK_FILESYSTEM gives, leads to the mount fallback;
  // success or any other error is returned as is.
  if (whole != std::errc::invalid_argument) return whole;
  return Mark(Fd(), FAN_MARK_ADD | FAN_MARK_MOUNT, mask, AT_FDCWD, path.c_str());
}

std::error_code FanotifyGroup::UnmarkFileSystem(const std::string& path, std::uint64_t mask) {
  const std::error_code whole = Mark(Fd(), FAN_MARK_REMOVE | FAN_MARK_FILESYSTEM, mask, AT_FDCWD, path.c_str());
  // When removing the file-system mark fails for any reason, the mount mark is tried, matching
  // either way MarkFileSystem may have added it.
  if (!whole) return whole;
  return Mark(Fd(), FAN_MARK_REMOVE | FAN_MARK_MOUNT, mask, AT_FDCWD, path.c_str());
}

std::error_code FanotifyGroup::IgnoreInode(int fd, std::uint64_t mask) {
  // The null path makes dirFd alone name the inode, and FAN_MARK_IGNORED_MASK makes the mask an
  // ignore mask rather than events to report.
  return Mark(Fd(), FAN_MARK_ADD | FAN_MARK_IGNORED_MASK, mask, fd, nullptr);
}

std::error_code FanotifyGroup::StopIgnoringInode(int fd, std::uint64_t mask) {
  const std::error_code error = Mark(Fd(), FAN_MARK_REMOVE | FAN_MARK_IGNORED_MASK, mask, fd, nullptr);
  // No mark on the inode: nothing was ignored.
  return error == std::errc::no_such_file_or_directory ? std::error_code{} : error;
}

std::vector<FanotifyEvent> FanotifyGroup::Read(std::error_code& error) {
  error = {};
  std::vector<FanotifyEvent> events;
  const ssize_t got = ::read(Fd(), buffer_.data(), buffer_.size());
  if (got < 0) {
    // EINTR and EAGAIN leave error clear and return no events, so the caller simply reads again.
    if (errno != EINTR && errno != EAGAIN) error = LastError();
    return events;
  }
  std::size_t at = 0;
  const auto length = static_cast<std::size_t>(got);
  while (at + sizeof(fanotify_event_metadata) <= length) {
    fanotify_event_metadata metadata;
    std::memcpy(&metadata, buffer_.data() + at, sizeof(metadata));
    // A record shorter than its header, or running past the bytes read, stops parsing; events
    // parsed so far are still returned.
    if (metadata.event_len < sizeof(metadata) || at + metadata.event_len > length) break;
    if (metadata.vers != FANOTIFY_METADATA_VERSION) {
      error = std::make_error_code(std::errc::protocol_not_supported);
      // This record's descriptor becomes no event, so it is closed here.
      if (metadata.fd >= 0) ::close(metadata.fd);
      break;
    }
    FanotifyEvent event;
    event.Mask = metadata.mask;
    event.Pid = metadata.pid;
    // The event takes ownership of the descriptor; an overflow record carries a negative one.
    event.File.Reset(metadata.fd);
    event.Overflowed = (metadata.mask & FAN_Q_OVERFLOW) != 0;
    events.push_back(std::move(event));
    // event_len steps to the next record; example: two 24-byte records in 48 bytes are read at
    // offsets 0 and 24.
    at += metadata.event_len;
  }
  return events;
}

std::error_code FanotifyGroup::Answer(int eventFd, bool allow) {
  fanotify_response response{};
  response.fd = eventFd;
  response.response = allow ? FAN_ALLOW : FAN_DENY;
  // A short write counts as failure and is reported with whatever errno holds.
  if (::write(Fd(), &response, sizeof(response)) == static_cast<ssize_t>(sizeof(response))) return {};
  return LastError();
}

std::string PathOfDescriptor(int fd) {
  char link[PATH_MAX];
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  // readlink adds no terminating zero, and a result that fills the whole buffer may be cut off, so
  // it is treated as no path.
  const ssize_t got = ::readlink(proc.c_str(), link, sizeof(link));
  if (got <= 0 || static_cast<std::size_t>(got) >= sizeof(link)) return {};
  return std::string(link, static_cast<std::size_t>(got));
}

}  // namespace kv
