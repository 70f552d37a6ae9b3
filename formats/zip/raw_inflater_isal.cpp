// ISA-L's igzip inflate behind the decoder interface, in raw DEFLATE mode
// with the full 32 KiB history. Its state (about 90 KiB with the output
// look-ahead buffer) lives on the heap.

#include <isa-l/igzip_lib.h>

#include <new>

#include "formats/zip/raw_inflater.h"

namespace kv {
namespace {

class IsalInflater final : public RawInflater {
 public:
  IsalInflater() {
    isal_inflate_init(&state_);
    state_.crc_flag = ISAL_DEFLATE;
    state_.hist_bits = 0;  // the default: 32 KiB
  }

  void SetInput(const std::uint8_t* data, std::size_t count) override {
    state_.next_in = const_cast<std::uint8_t*>(data);  // only read
    state_.avail_in = static_cast<std::uint32_t>(count);
  }
  std::size_t InputLeft() const override { return state_.avail_in; }

  InflateStatus Decode(std::uint8_t* out, std::size_t room, std::size_t& written) override {
    state_.next_out = out;
    state_.avail_out = static_cast<std::uint32_t>(room);
    const int rc = isal_inflate(&state_);
    written = room - state_.avail_out;
    if (rc < 0) return InflateStatus::BadData;
    return state_.block_state == ISAL_BLOCK_FINISH ? InflateStatus::End : InflateStatus::Ok;
  }

 private:
  inflate_state state_{};
};

}  // namespace

std::unique_ptr<RawInflater> MakeIsalInflater() {
  return std::unique_ptr<RawInflater>(new (std::nothrow) IsalInflater);
}

}  // namespace kv
