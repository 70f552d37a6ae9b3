#pragma once
// The byte streams of the FTP client. Each connection (control and data) reads
// through one stream: a fixed receive buffer of 4095 bytes that one receive
// from the connection refills when it is used up. The stream does not know
// sockets; it reads from an FtpByteSource, which the session backs with a
// socket and the tests and the fuzzer with scripted bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kv {

// The error code a stream keeps when a receive was refused or interrupted by
// FtpCancel.
inline constexpr int kFtpCancelError = 1000;

enum class FtpReceiveStatus {
  Data,       // Count bytes arrived
  Closed,     // the peer closed the connection
  Failed,     // the receive failed; Error holds the system's code
  Cancelled,  // FtpCancel refused or interrupted the receive
  WouldWait,  // nothing has arrived, and the caller asked not to wait
};

struct FtpReceived {
  FtpReceiveStatus Status = FtpReceiveStatus::Closed;
  std::size_t Count = 0;
  int Error = 0;
};

class FtpByteSource {
 public:
  virtual ~FtpByteSource() = default;
  // Receives at most into.size() bytes. With `mayWait` false, an empty
  // connection answers WouldWait at once instead of waiting for bytes.
  virtual FtpReceived Receive(std::span<std::uint8_t> into, bool mayWait) = 0;
};

class FtpByteStream {
 public:
  static constexpr std::size_t kBufferSize = 4095;

  enum class Next { Byte, End, WouldWait };

  explicit FtpByteStream(FtpByteSource& source) : source_(source) {}

  // The next byte, refilling the buffer when it is used up. End: the stream
  // reached its end (closed, failed or cancelled); WouldWait: nothing had
  // arrived and `mayWait` was false. Neither moves the stream.
  Next ReadByte(std::uint8_t& byte, bool mayWait);

  // The next block for a file transfer: the bytes still buffered, else the
  // bytes of one receive (at most 4095), placed in the stream's own buffer.
  // Empty once the stream has reached its end. The span lives until the next
  // call on the stream.
  std::span<const std::uint8_t> ReadBlock();

  // Set by a receive that brought nothing (closed, failed, cancelled); cleared
  // by the next receive that brings bytes.
  bool AtEnd() const { return end_; }
  // 0 after a close, the system's code after a failure, kFtpCancelError after a
  // cancel.
  int Error() const { return error_; }

 private:
  // One receive into the buffer; false when it brought nothing (WouldWait
  // leaves the end mark alone).
  bool Refill(bool mayWait, bool& wouldWait);

  FtpByteSource& source_;
  std::array<std::uint8_t, kBufferSize> buffer_{};
  std::size_t fill_ = 0;
  std::size_t pos_ = 0;
  bool end_ = false;
  int error_ = 0;
};

}  // namespace kv
