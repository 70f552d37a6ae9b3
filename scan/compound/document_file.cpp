#include "scan/compound/document_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

namespace kv {

namespace {

// pread/pwrite take off_t; anything beyond it cannot be in the file anyway.
constexpr std::uint64_t kMaxOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());

}  // namespace

DocumentFile::~DocumentFile() { Close(); }

bool DocumentFile::Open(const std::string& path, DocumentAccess access) {
  Close();
  // O_NONBLOCK only guards the open itself against a FIFO; it has no effect on
  // the regular files that are kept.
  const int flags = (access == DocumentAccess::ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK;
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) return false;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  size_ = static_cast<std::uint64_t>(info.st_size);
  return true;
}

void DocumentFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
}

std::size_t DocumentFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) const {
  std::size_t done = 0;
  while (fd_ >= 0 && done < buffer.size() && offset + done < kMaxOffset) {
    const ssize_t got = ::pread(fd_, buffer.data() + done, buffer.size() - done,
                                static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

std::size_t DocumentFile::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) {
  if (fd_ < 0 || offset >= size_) return 0;
  const std::size_t allowed = static_cast<std::size_t>(std::min<std::uint64_t>(data.size(), size_ - offset));
  std::size_t done = 0;
  while (done < allowed) {
    const ssize_t put = ::pwrite(fd_, data.data() + done, allowed - done,
                                 static_cast<off_t>(offset + done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    done += static_cast<std::size_t>(put);
  }
  return done;
}

}  // namespace kv
