/*
 * Splits a buffer read from an inotify descriptor into events, each a fixed header followed by len
 * bytes of name.
 */
#include "platform/inotify/inotify_events.h"

#include <sys/inotify.h>

#include <cstring>

namespace kv {

std::vector<InotifyEvent> ParseInotifyEvents(std::span<const std::byte> bytes) {
  std::vector<InotifyEvent> events;
  std::size_t offset = 0;
  while (bytes.size() - offset >= sizeof(inotify_event)) {
    inotify_event header;
    std::memcpy(&header, bytes.data() + offset, sizeof header);
    offset += sizeof header;
    // A name that runs past the buffer ends the parse; the events before it are kept.
    if (header.len > bytes.size() - offset) break;

    const char* name = reinterpret_cast<const char*>(bytes.data() + offset);
    // strnlen drops the NUL padding, and len 0 gives an empty name.
    events.push_back({header.wd, header.mask, std::string(name, ::strnlen(name, header.len))});
    offset += header.len;
  }
  return events;
}

}  // namespace kv
