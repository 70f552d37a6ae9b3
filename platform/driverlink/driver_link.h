#pragma once
// The link to a resident scanner: before the program does bulk work on files
// (a scan, an action on infected files) it asks the resident scanner to hold
// off, and afterwards to resume. The resident scanner listens on a Unix-domain
// socket; each code is sent on a fresh connection as 4 little-endian bytes and
// nothing is read back. When nobody listens, nothing happens.

#include <cstdint>
#include <string>

namespace kv {

class DriverLink {
 public:
  static constexpr std::uint32_t DriverHold = 1;
  static constexpr std::uint32_t DriverRelease = 2;

  // The socket of the current user's session: $XDG_RUNTIME_DIR, else /tmp.
  static std::string DefaultSocketPath();

  DriverLink() : socketPath_(DefaultSocketPath()) {}
  explicit DriverLink(std::string socketPath) : socketPath_(std::move(socketPath)) {}

  // Sends a code; true when it was delivered. Callers go on either way.
  bool Send(std::uint32_t code) const;
  bool SendHold() const { return Send(DriverHold); }
  bool SendRelease() const { return Send(DriverRelease); }

  const std::string& socketPath() const { return socketPath_; }

 private:
  std::string socketPath_;
};

}  // namespace kv
