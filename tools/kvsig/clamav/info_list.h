#pragma once
// The .info member of a container: the size and SHA-256 of every other
// member, between a copy of the container's header line and a line
// "DSIG:..." (a digital signature, not checked here).
//   ClamAV-VDB:...
//   name:size:sha256
//   DSIG:...

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kv::clamav {

struct InfoEntry {
  std::uint64_t size = 0;
  std::string sha256;  // lower-case hex
};

// The entries by member name, or nothing with the reason in `problem`.
std::optional<std::map<std::string, InfoEntry, std::less<>>> ParseInfoList(std::string_view text,
                                                                          std::string& problem);

}  // namespace kv::clamav
