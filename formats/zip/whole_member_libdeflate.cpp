// libdeflate behind the whole-member path.

#include <libdeflate.h>

#include <new>

#include "formats/zip/whole_member.h"

namespace kv {

// Keeps libdeflate's decompressor type out of whole_member.h, which only declares State.
struct WholeMemberDecoder::State {
  libdeflate_decompressor* Decompressor = nullptr;
};

std::unique_ptr<WholeMemberDecoder> WholeMemberDecoder::Make() {
  // Each later failure frees what was made before it, so Make returns a whole decoder or nullptr.
  libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
  if (decompressor == nullptr) return nullptr;
  auto* state = new (std::nothrow) State{decompressor};
  if (state == nullptr) {
    libdeflate_free_decompressor(decompressor);
    return nullptr;
  }
  std::unique_ptr<WholeMemberDecoder> decoder(new (std::nothrow) WholeMemberDecoder(state));
  if (!decoder) {
    libdeflate_free_decompressor(decompressor);
    delete state;
  }
  return decoder;
}

WholeMemberDecoder::WholeMemberDecoder(State* state) : state_(state) {}

// state_ is never null: the constructor is private and Make passes it only a made State.
WholeMemberDecoder::~WholeMemberDecoder() {
  libdeflate_free_decompressor(state_->Decompressor);
  delete state_;
}

// Reuses the buffer when it already holds count bytes; otherwise frees it before allocating, so
// contents are lost. A count of 0 still gets one byte.
bool WholeMemberDecoder::Grow(std::unique_ptr<std::uint8_t[]>& buffer, std::size_t& capacity, std::size_t count) {
  if (count <= capacity && buffer) return true;
  buffer.reset();
  capacity = 0;
  // Never zeroed: every byte handed out is written by the read or the decoder first.
  buffer.reset(new (std::nothrow) std::uint8_t[count == 0 ? 1 : count]);
  if (!buffer) return false;
  capacity = count == 0 ? 1 : count;
  return true;
}

std::span<std::uint8_t> WholeMemberDecoder::Input(std::size_t count) {
  if (!Grow(input_, inputCapacity_, count)) return {};
  return {input_.get(), count};
}

bool WholeMemberDecoder::Decode(std::size_t count, std::size_t decodedSize) {
  // Cleared first, so after any failure Decoded() is empty and InputUsed() is 0.
  decoded_ = 0;
  inputUsed_ = 0;
  // Decoding past inputCapacity_ would read outside the buffer that Input gave.
  if (count > inputCapacity_ || !Grow(output_, outputCapacity_, decodedSize)) return false;
  std::size_t used = 0;
  std::size_t written = 0;
  const libdeflate_result result = libdeflate_deflate_decompress_ex(state_->Decompressor, input_.get(), count,
                                                                    output_.get(), decodedSize, &used, &written);
  // Passing &written lets libdeflate succeed with less output than decodedSize, so a short result
  // is refused here.
  if (result != LIBDEFLATE_SUCCESS || written != decodedSize) return false;
  decoded_ = written;
  inputUsed_ = used;
  return true;
}

}  // namespace kv
