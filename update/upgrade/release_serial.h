#pragma once
// The serial of the newest release installed into a program folder, kept in
// the folder itself (beside the files it vouches for, so a copy of the folder
// carries it along) as decimal digits and a line end. An upgrade takes only a
// release with a larger serial, so an older release served again is refused.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/files/whole_file.h"

namespace kv {

inline constexpr const char* kReleaseSerialFile = "release.serial";

// The serial recorded in `programFolder` (ending in "/"): 0 when none has been
// recorded yet; nullopt when the file is there but cannot be read or holds
// anything but a serial, since taking it for 0 would let any release in.
std::optional<std::uint64_t> ReadInstalledSerial(const std::string& programFolder);

// Records `serial`, replacing the file as a whole (a failed write leaves the
// serial recorded before).
WriteStatus RecordInstalledSerial(const std::string& programFolder, std::uint64_t serial);

}  // namespace kv
