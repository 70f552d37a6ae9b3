#pragma once
// The link to a resident scanner: before the program does bulk work on files
// (a scan, an action on infected files) it asks the resident scanner to hold
// off, and afterwards to resume. The resident scanner listens on a Unix-domain
// socket; each code is sent on a fresh connection as 4 little-endian bytes.
// The system's resident scanner answers a hold or release with one byte once
// it is in force, and the link waits a moment for it; nothing else is read
// back. When nobody listens, nothing happens.

#include <cstdint>
#include <string>

namespace kv {

class DriverLink {
 public:
  static constexpr std::uint32_t DriverHold = 1;
  static constexpr std::uint32_t DriverRelease = 2;

  // The socket of the current user's session: $XDG_RUNTIME_DIR, else /tmp.
  static std::string DefaultSocketPath();
  // The system's resident scanner (kvresident, run by root), tried when the
  // user's own socket takes nothing.
  static constexpr const char* kSystemSocketPath = "/run/karvelon/driver.sock";

  DriverLink() : socketPath_(DefaultSocketPath()), fallbackPath_(kSystemSocketPath) {}
  explicit DriverLink(std::string socketPath) : socketPath_(std::move(socketPath)) {}
  // `fallbackPath` is a system scanner's socket, whose acknowledgement is awaited.
  DriverLink(std::string socketPath, std::string fallbackPath)
      : socketPath_(std::move(socketPath)), fallbackPath_(std::move(fallbackPath)) {}

  // Sends a code to the first socket that takes it; true when it was
  // delivered. Callers go on either way.
  bool Send(std::uint32_t code) const;
  bool SendHold() const { return Send(DriverHold); }
  bool SendRelease() const { return Send(DriverRelease); }

  const std::string& socketPath() const { return socketPath_; }

 private:
  static bool SendTo(const std::string& socketPath, std::uint32_t code, bool awaitAcknowledgement);

  std::string socketPath_;
  std::string fallbackPath_;  // empty: none
};

}  // namespace kv
