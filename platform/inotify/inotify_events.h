#pragma once
// The records an inotify descriptor hands back on read: a fixed header
// (watch descriptor, event mask, cookie, name length) followed by `len` bytes
// of NUL-padded name, record after record. The buffer is read as untrusted
// bytes: a record whose header or name would reach past the bytes read ends
// the parse, and a name is taken only up to its first NUL.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kv {

struct InotifyEvent {
  int Watch = -1;          // the watch descriptor the event belongs to
  std::uint32_t Mask = 0;  // IN_* bits
  std::string Name;        // entry inside the watched folder; empty for the folder itself
};

std::vector<InotifyEvent> ParseInotifyEvents(std::span<const std::byte> bytes);

}  // namespace kv
