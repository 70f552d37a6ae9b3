#include "platform/driverlink/driver_link.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/files/descriptor.h"

namespace kv {

std::string DriverLink::DefaultSocketPath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string folder = (runtime && *runtime) ? runtime : "/tmp";
  return folder + "/karvelon-driver.sock";
}

bool DriverLink::Send(std::uint32_t code) const {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socketPath_.empty() || socketPath_.size() >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path, socketPath_.c_str(), socketPath_.size() + 1);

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
  }
  return sent;
}

}  // namespace kv
