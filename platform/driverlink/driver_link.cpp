#include "platform/driverlink/driver_link.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/files/descriptor.h"

namespace kv {

namespace {

constexpr int kAcknowledgementWaitMs = 1000;

}  // namespace

std::string DriverLink::DefaultSocketPath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string folder = (runtime && *runtime) ? runtime : "/tmp";
  return folder + "/karvelon-driver.sock";
}

bool DriverLink::Send(std::uint32_t code) const {
  if (SendTo(socketPath_, code, false)) return true;
  return !fallbackPath_.empty() && SendTo(fallbackPath_, code, true);
}

bool DriverLink::SendTo(const std::string& socketPath, std::uint32_t code, bool awaitAcknowledgement) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socketPath.empty() || socketPath.size() >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);

  // Non-blocking, so a resident scanner that stopped accepting cannot stall a scan.
  const Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!socket.IsOpen()) return false;
  const int fd = socket.Get();
  bool sent = false;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
    // Only a resident scanner run by this user (or by root) may be told to hold
    // off; a socket planted in a shared folder by someone else is ignored.
    ucred peer{};
    socklen_t length = sizeof(peer);
    const bool trusted = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
                         (peer.uid == ::geteuid() || peer.uid == 0);
    if (trusted) {
      const unsigned char bytes[4] = {static_cast<unsigned char>(code), static_cast<unsigned char>(code >> 8),
                                      static_cast<unsigned char>(code >> 16),
                                      static_cast<unsigned char>(code >> 24)};
      sent = ::send(fd, bytes, sizeof(bytes), MSG_NOSIGNAL | MSG_DONTWAIT) == sizeof(bytes);
    }
    if (sent && awaitAcknowledgement) {
      // The system's scanner says when the hold is in force, so the work that
      // follows (opening an infected file to move it) is never refused for a
      // hold still on its way. A scanner that does not answer in time is not
      // waited for longer.
      pollfd wait{fd, POLLIN, 0};
      unsigned char acknowledged = 0;
      if (::poll(&wait, 1, kAcknowledgementWaitMs) == 1) static_cast<void>(::recv(fd, &acknowledged, 1, MSG_DONTWAIT));
    }
  }
  return sent;
}

}  // namespace kv
