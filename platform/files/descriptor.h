#pragma once
// An open file descriptor that closes itself, so that no early return can leak
// one. Everything that holds a descriptor for longer than one function (files
// being read, watches, temporary copies) keeps it in one of these.

#include <system_error>

namespace kv {

class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) noexcept : fd_(fd) {}
  ~Descriptor() { Reset(); }
  Descriptor(Descriptor&& other) noexcept : fd_(other.Release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int Get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }

  // Gives the descriptor up without closing it.
  int Release() noexcept;

  // Closes the descriptor held (its outcome ignored) and takes `fd` instead.
  void Reset(int fd = -1) noexcept;

  // Closes now and tells how that went: on some file systems a write is only
  // known to have failed when the file is closed. Closing nothing succeeds.
  [[nodiscard]] std::error_code Close() noexcept;

 private:
  int fd_ = -1;
};

}  // namespace kv
