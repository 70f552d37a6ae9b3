/*
 * Gathers one line at a time from the byte stream into buffer_. complete_ decides whether a read
 * starts a new line or goes on with the part that a read without waiting left behind.
 */
#include "update/ftp/ftp_line_reader.h"

namespace kv {

FtpLineReader::Result FtpLineReader::ReadLine(bool mayWait) {
  // After WouldWait, complete_ is false, so length_ keeps the gathered part.
  if (complete_) length_ = 0;
  complete_ = false;
  for (;;) {
    if (length_ >= 2 && buffer_[length_ - 2] == '\r' && buffer_[length_ - 1] == '\n') break;
    if (length_ == kLineSize) break;
    std::uint8_t byte = 0;
    const FtpByteStream::Next next = stream_.ReadByte(byte, mayWait);
    if (next == FtpByteStream::Next::WouldWait) {
      end_ = stream_.AtEnd();
      return Result::WouldWait;
    }
    if (next == FtpByteStream::Next::End) {
      complete_ = true;
      end_ = true;
      return Result::End;
    }
    buffer_[length_++] = byte;
  }
  complete_ = true;
  end_ = stream_.AtEnd();
  return Result::Line;
}

std::string LineText(std::string_view line, std::size_t size) {
  std::string_view text = line.substr(0, size);
  // With size 255, "227 Ok\r\n" gives "227 Ok". The cut to size comes before the CR is looked for.
  if (const std::size_t cr = text.find('\r'); cr != std::string_view::npos) text = text.substr(0, cr);
  return std::string(text);
}

}  // namespace kv
