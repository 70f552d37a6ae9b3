#include "actions/copy_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace kv {

namespace {

// Closes a descriptor when the copy leaves by any road.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now and tells whether the close went through: on some file systems
  // a write is only known to have failed when the file is closed.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

ssize_t ReadSome(int fd, char* buffer, std::size_t size) {
  ssize_t n;
  do {
    n = ::read(fd, buffer, size);
  } while (n < 0 && errno == EINTR);
  return n;
}

// True when all `size` bytes were written by one write. A write that stops
// short (a full disk, a file size limit) is a failure, not something to go on
// from: the copy is then incomplete.
bool WriteAll(int fd, const char* buffer, std::size_t size) {
  ssize_t n;
  do {
    n = ::write(fd, buffer, size);
  } while (n < 0 && errno == EINTR);
  return n >= 0 && static_cast<std::size_t>(n) == size;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

std::string FileNamePart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int CopyFileTo(const std::string& source, const std::string& destinationFolder) {
  const std::string destination = destinationFolder + FileNamePart(source);

  // Non-blocking, so that a FIFO put where the file was cannot stall the
  // action; anything but a regular file is refused right after.
  Descriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!in.valid()) return 1;
  struct stat sourceInfo {};
  if (::fstat(in.get(), &sourceInfo) != 0 || !S_ISREG(sourceInfo.st_mode)) return 1;

  // Opened without truncating and without following a symlink in the way, so
  // that nothing is cut short before we know what the destination is: the
  // source itself (reached by its own name or by a hard link) is left alone,
  // and a symlink planted under the file's name cannot redirect the copy.
  Descriptor out(::open(destination.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK,
                        0666));
  if (!out.valid()) return 1;
  struct stat destinationInfo {};
  if (::fstat(out.get(), &destinationInfo) != 0) return 1;
  if (SameFile(sourceInfo, destinationInfo)) return -1;
  if (!S_ISREG(destinationInfo.st_mode)) return 1;

  bool whole = ::ftruncate(out.get(), 0) == 0;
  std::vector<char> block(kCopyBlockSize);
  while (whole) {
    const ssize_t n = ReadSome(in.get(), block.data(), block.size());
    if (n == 0) break;
    whole = n > 0 && WriteAll(out.get(), block.data(), static_cast<std::size_t>(n));
  }
  whole = out.close() && whole;
  if (!whole) {
    // An incomplete copy must not be taken for the file it was copied from.
    ::unlink(destination.c_str());
    return 1;
  }
  return 0;
}

}  // namespace kv
