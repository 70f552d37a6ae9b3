#include "engine/file_handle.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace kv {

FileHandle::~FileHandle() { Close(); }

FileHandle::FileHandle(FileHandle&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      position_(std::exchange(other.position_, 0)),
      size_(std::exchange(other.size_, 0)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    Close();
    descriptor_ = std::exchange(other.descriptor_, -1);
    position_ = std::exchange(other.position_, 0);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

FileHandle FileHandle::OpenForReading(const std::string& path) {
  // Non-blocking, so that a FIFO under a scanned name cannot stall the scan
  // before the check below refuses it; reads of regular files never block.
  int descriptor;
  do {
    descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return FileHandle();
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0) {
    ::close(descriptor);
    return FileHandle();
  }
  FileHandle file(descriptor);
  file.size_ = static_cast<std::uint64_t>(status.st_size);
  return file;
}

std::optional<std::size_t> FileHandle::Read(std::uint8_t* buffer, std::size_t size) {
  if (!IsOpen()) return std::nullopt;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::pread(descriptor_, buffer + done, size - done, static_cast<off_t>(position_ + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // An error after some bytes arrived still delivers those bytes: the
      // window holds them and the caller sees a short read.
      if (done == 0) return std::nullopt;
      break;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  position_ += done;
  return done;
}

bool FileHandle::SeekTo(std::uint64_t offset) {
  if (!IsOpen() || offset > static_cast<std::uint64_t>(INT64_MAX)) return false;
  position_ = offset;
  return true;
}

std::optional<std::uint64_t> FileHandle::Size() const {
  if (!IsOpen()) return std::nullopt;
  return size_;
}

void FileHandle::Close() {
  if (IsOpen()) ::close(descriptor_);
  descriptor_ = -1;
}

}  // namespace kv
