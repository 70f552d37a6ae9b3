// A build without libdeflate has no whole-member path: the reader streams
// every member, and the decoder is never made.

#include "formats/zip/whole_member.h"

namespace kv {

struct WholeMemberDecoder::State {};

std::unique_ptr<WholeMemberDecoder> WholeMemberDecoder::Make() { return nullptr; }

WholeMemberDecoder::WholeMemberDecoder(State* state) : state_(state) {}

WholeMemberDecoder::~WholeMemberDecoder() { delete state_; }

std::span<std::uint8_t> WholeMemberDecoder::Input(std::size_t) { return {}; }

bool WholeMemberDecoder::Decode(std::size_t, std::size_t) { return false; }

}  // namespace kv
