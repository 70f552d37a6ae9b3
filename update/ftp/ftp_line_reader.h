#pragma once
// The line readers of the FTP client: one per byte stream, with a line buffer
// of 1024 bytes.
//
// A line is the bytes up to and including CR LF. Only a CR followed by LF ends
// a line; a lone CR or LF is an ordinary byte of the line. A line that reaches
// 1024 bytes without its CR LF is handed on at that length and the rest
// follows as the next line, so a peer that never ends its lines costs no more
// than the buffer. A line that ends with the stream is handed on as far as it
// came, with the end mark set.
//
// A read that is told not to wait and finds nothing more to read keeps the
// part of a line it has gathered; the next read goes on with it, so no byte of
// the connection is lost between a read without waiting and a later one.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "update/ftp/ftp_byte_stream.h"

namespace kv {

class FtpLineReader {
 public:
  static constexpr std::size_t kLineSize = 1024;

  enum class Result {
    Line,       // a line ended by CR LF, or cut at 1024 bytes
    End,        // the stream ended; Line() holds what came of the last line (maybe nothing)
    WouldWait,  // only with mayWait false: the line is not complete yet
  };

  explicit FtpLineReader(FtpByteStream& stream) : stream_(stream) {}

  Result ReadLine(bool mayWait);

  // The current line as read, CR LF included when it came.
  std::string_view Line() const { return {reinterpret_cast<const char*>(buffer_.data()), length_}; }
  // The stream's end mark as it was when the last read finished.
  bool AtEnd() const { return end_; }

 private:
  FtpByteStream& stream_;
  std::array<std::uint8_t, kLineSize> buffer_{};
  std::size_t length_ = 0;
  bool complete_ = true;  // the last read finished its line: the next one starts afresh
  bool end_ = false;
};

// The line as a caller takes it: at most `size` characters, cut at the first CR.
std::string LineText(std::string_view line, std::size_t size);

}  // namespace kv
