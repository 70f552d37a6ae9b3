/*
 * Decides whether the system resident scanner is running, stopped or not installed. A connection
 * to its socket whose peer runs as root counts as running. Otherwise, a regular file at any of the
 * unit places counts as stopped.
 */
#include "platform/driverlink/resident_state.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cstring>

#include "platform/driverlink/driver_link.h"
#include "platform/files/descriptor.h"

namespace kv {

std::vector<std::string> ResidentUnitPlaces() {
  return {"/lib/systemd/system/karvelon-resident.service", "/usr/lib/systemd/system/karvelon-resident.service",
          "/etc/systemd/system/karvelon-resident.service"};
}

// SO_PEERCRED reports the peer's credentials from when it connected; a failed query counts as not
// root.
bool PeerIsRoot(int fd) {
  ucred peer{};
  socklen_t length = sizeof(peer);
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == 0;
}

ResidentState SystemResidentState(const std::string& socketPath, const std::vector<std::string>& unitPlaces) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path too long for sun_path with its terminating zero skips the socket check and goes
  // straight to the unit files.
  if (!socketPath.empty() && socketPath.size() < sizeof(address.sun_path)) {
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    const Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    // A socket someone else planted is no resident scanner.
    if (socket.IsOpen() && ::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
        PeerIsRoot(socket.Get())) {
      return ResidentState::Running;
    }
  }
  for (const std::string& unit : unitPlaces) {
    struct stat status{};
    // stat follows symbolic links, so a link to a regular unit file counts, while a directory at a
    // unit place does not.
    if (::stat(unit.c_str(), &status) == 0 && S_ISREG(status.st_mode)) return ResidentState::Stopped;
  }
  return ResidentState::NotInstalled;
}

ResidentState SystemResidentState() {
  return SystemResidentState(DriverLink::kSystemSocketPath, ResidentUnitPlaces());
}

}  // namespace kv
