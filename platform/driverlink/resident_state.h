#pragma once
// Whether the system's resident scanner runs here: something run by root
// accepts connections on its socket (running), or its systemd unit is
// installed (stopped), or neither. Connecting costs nothing to either side.

#include <string>
#include <vector>

namespace kv {

enum class ResidentState { NotInstalled, Stopped, Running };

// The places the package puts the unit in.
std::vector<std::string> ResidentUnitPlaces();

ResidentState SystemResidentState(const std::string& socketPath, const std::vector<std::string>& unitPlaces);
ResidentState SystemResidentState();

// True when the other end of the connected Unix socket `fd` runs as root.
bool PeerIsRoot(int fd);

}  // namespace kv
