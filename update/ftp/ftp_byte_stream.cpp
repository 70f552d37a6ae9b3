/*
 * Buffers a connection's bytes for the line reader (ReadByte, one at a time) and for file
 * transfers (ReadBlock, all that is buffered at once). Both refill only once pos_ reaches fill_,
 * and Refill turns the source's status into the end mark and error code.
 */
#include "update/ftp/ftp_byte_stream.h"

namespace kv {

bool FtpByteStream::Refill(bool mayWait, bool& wouldWait) {
  wouldWait = false;
  // The buffer is emptied first, so a receive that brings nothing leaves pos_ == fill_ and the
  // next read asks the source again instead of serving old bytes.
  pos_ = 0;
  fill_ = 0;
  const FtpReceived got = source_.Receive(buffer_, mayWait);
  switch (got.Status) {
    case FtpReceiveStatus::Data:
      if (got.Count == 0) break;  // a source must not do this; treat it as a close
      // Count is never trusted beyond the buffer's 4095 bytes.
      fill_ = got.Count < buffer_.size() ? got.Count : buffer_.size();
      end_ = false;
      error_ = 0;
      return true;
    case FtpReceiveStatus::WouldWait:
      wouldWait = true;
      return false;
    case FtpReceiveStatus::Failed:
      end_ = true;
      error_ = got.Error;
      return false;
    case FtpReceiveStatus::Cancelled:
      end_ = true;
      error_ = kFtpCancelError;
      return false;
    case FtpReceiveStatus::Closed:
      break;
  }
  end_ = true;
  error_ = 0;
  return false;
}

FtpByteStream::Next FtpByteStream::ReadByte(std::uint8_t& byte, bool mayWait) {
  if (pos_ >= fill_) {
    bool wouldWait = false;
    if (!Refill(mayWait, wouldWait)) return wouldWait ? Next::WouldWait : Next::End;
  }
  byte = buffer_[pos_++];
  return Next::Byte;
}

std::span<const std::uint8_t> FtpByteStream::ReadBlock() {
  if (pos_ >= fill_) {
    bool wouldWait = false;
    if (!Refill(true, wouldWait)) return {};
  }
  const std::span<const std::uint8_t> block(buffer_.data() + pos_, fill_ - pos_);
  pos_ = fill_;
  return block;
}

}  // namespace kv
