#include "engine/file_handle.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace kv {

FileHandle::~FileHandle() { Close(); }

FileHandle::FileHandle(FileHandle&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    Close();
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

FileHandle FileHandle::OpenForReading(const std::string& path) {
  int descriptor;
  do {
    descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (descriptor < 0 && errno == EINTR);
  return FileHandle(descriptor);
}

std::optional<std::size_t> FileHandle::Read(std::uint8_t* buffer, std::size_t size) {
  if (!IsOpen()) return std::nullopt;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::read(descriptor_, buffer + done, size - done);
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
  return done;
}

bool FileHandle::SeekTo(std::uint64_t offset) {
  if (!IsOpen() || offset > static_cast<std::uint64_t>(INT64_MAX)) return false;
  return ::lseek(descriptor_, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

std::optional<std::uint64_t> FileHandle::Size() const {
  struct stat status {};
  if (!IsOpen() || ::fstat(descriptor_, &status) != 0 || status.st_size < 0) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size);
}

void FileHandle::Close() {
  if (IsOpen()) ::close(descriptor_);
  descriptor_ = -1;
}

}  // namespace kv
