#pragma once
// The whole-member path of the ZIP reader: a deflated member whose declared
// sizes are both small enough is read in one piece and decoded by libdeflate
// into one buffer, which the reader then hands out in the windows streaming
// would give. libdeflate decodes about twice as fast as zlib's streaming
// inflate, but only whole buffers; a member it refuses, or that decodes to
// another size than declared, is left to zlib's streaming from its start, so
// what the reader reports never depends on libdeflate's judgement of bad data.
//
// The shared budget is charged what streaming would have taken: the decoded
// bytes window by window, and the compressed blocks up to the one where the
// stream ends. Only a member that the hook stops part-way is charged more
// (all those blocks, where streaming read only some).
//
// The buffers are kept between the members of one archive (an archive of
// many members costs no allocation per member) and let go when it closes, so
// one open archive holds at most two caps' worth.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace kv {

// Members up to this many compressed and decoded bytes take the whole-member
// path (chosen by measurement, see bench/README.md).
inline constexpr std::uint64_t kZipWholeMemberCap = std::uint64_t{8} << 20;

class WholeMemberDecoder {
 public:
  // nullptr when libdeflate's state cannot be had.
  static std::unique_ptr<WholeMemberDecoder> Make();
  ~WholeMemberDecoder();
  WholeMemberDecoder(const WholeMemberDecoder&) = delete;
  WholeMemberDecoder& operator=(const WholeMemberDecoder&) = delete;

  // Room for `count` compressed bytes, to be filled by the caller; empty when
  // no memory.
  std::span<std::uint8_t> Input(std::size_t count);

  // Decodes the first `count` bytes of Input into exactly `decodedSize` bytes.
  // False when the stream is refused, ends past `count`, or decodes to any
  // other size. On success Decoded() holds the bytes and InputUsed() the
  // compressed bytes up to the stream's end.
  bool Decode(std::size_t count, std::size_t decodedSize);
  std::span<const std::uint8_t> Decoded() const { return {output_.get(), decoded_}; }
  std::size_t InputUsed() const { return inputUsed_; }

 private:
  struct State;
  explicit WholeMemberDecoder(State* state);
  static bool Grow(std::unique_ptr<std::uint8_t[]>& buffer, std::size_t& capacity, std::size_t count);

  State* state_;
  std::unique_ptr<std::uint8_t[]> input_;
  std::size_t inputCapacity_ = 0;
  std::unique_ptr<std::uint8_t[]> output_;
  std::size_t outputCapacity_ = 0;
  std::size_t decoded_ = 0;
  std::size_t inputUsed_ = 0;
};

}  // namespace kv
