/*
 * Finds each LF in a chunk with memchr and hands complete lines to Deliver, which drops one
 * trailing CR and passes the line to onLine_, or calls onOverlong_ when it exceeds cap_. A line
 * cut by a chunk's end waits in pending_; once it would pass cap_ + 1 bytes it is freed and
 * dropping_ swallows the rest up to the next LF. Finish flushes a last unterminated line and
 * resets for another stream.
 */
#include "tools/kvsig/clamav/line_splitter.h"

#include <cstring>

namespace kv::clamav {

LineSplitter::LineSplitter(std::size_t cap, LineHandler onLine, std::function<void()> onOverlong)
    : cap_(cap), onLine_(std::move(onLine)), onOverlong_(std::move(onOverlong)) {}

void LineSplitter::Deliver(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.size() > cap_) {
    onOverlong_();
  } else {
    onLine_(line);
  }
}

void LineSplitter::Feed(std::span<const std::uint8_t> bytes) {
  const char* at = reinterpret_cast<const char*>(bytes.data());
  const char* end = at + bytes.size();
  while (at < end) {
    const char* newline = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
    const std::size_t length = static_cast<std::size_t>((newline ? newline : end) - at);
    if (!dropping_) {
      if (newline && pending_.empty()) {
        Deliver({at, length});  // a whole line inside the chunk: no copy
      } else if (pending_.size() + length > cap_ + 1) {  // + 1: room for a CR
        pending_.clear();
        dropping_ = true;
        onOverlong_();
      } else {
        pending_.append(at, length);
        if (newline) {
          Deliver(pending_);
          pending_.clear();
        }
      }
    }
    // The LF ends a dropped line too, so the next line is taken afresh.
    if (newline) dropping_ = false;
    at = newline ? newline + 1 : end;
  }
}

void LineSplitter::Finish() {
  if (!dropping_ && !pending_.empty()) Deliver(pending_);
  pending_.clear();
  dropping_ = false;
}

}  // namespace kv::clamav
