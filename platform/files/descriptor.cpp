#include "platform/files/descriptor.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/files/file_calls.h"

namespace kv {

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) Reset(other.Release());
  return *this;
}

int Descriptor::Release() noexcept { return std::exchange(fd_, -1); }

void Descriptor::Reset(int fd) noexcept {
  // close() is not retried on EINTR: on Linux the descriptor is gone anyway,
  // and a second close could hit a descriptor opened meanwhile.
  if (fd_ >= 0 && fd_ != fd) ::close(fd_);
  fd_ = fd;
}

std::error_code Descriptor::Close() noexcept {
  const int fd = Release();
  if (fd < 0 || sys::Close(fd) == 0) return {};
  return {errno, std::generic_category()};
}

}  // namespace kv
