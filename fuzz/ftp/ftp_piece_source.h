#pragma once
// The bytes of a fuzz input as a connection: the first byte seeds how the rest
// is cut into receives, and now and then a receive finds nothing yet ("would
// wait"), so the readers meet every way a line can arrive in pieces.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "update/ftp/ftp_byte_stream.h"

namespace kv::fuzz {

class PieceSource : public FtpByteSource {
 public:
  PieceSource(std::span<const std::uint8_t> bytes, std::uint8_t seed) : bytes_(bytes), state_(seed | 1u) {}

  FtpReceived Receive(std::span<std::uint8_t> into, bool mayWait) override {
    if (pos_ >= bytes_.size()) return {FtpReceiveStatus::Closed, 0, 0};
    const std::uint32_t roll = Next();
    if (!mayWait && roll % 5 == 0) return {FtpReceiveStatus::WouldWait, 0, 0};
    // Pieces of 1 to 64 bytes mostly, now and then a whole receive buffer.
    std::size_t piece = roll % 7 == 0 ? into.size() : 1 + roll % 64;
    piece = std::min({piece, into.size(), bytes_.size() - pos_});
    std::copy_n(bytes_.data() + pos_, piece, into.data());
    pos_ += piece;
    return {FtpReceiveStatus::Data, piece, 0};
  }

 private:
  std::uint32_t Next() {
    state_ = state_ * 1103515245u + 12345u;
    return state_ >> 8;
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
  std::uint32_t state_;
};

}  // namespace kv::fuzz
