#pragma once
// Where a signature's elements read: the window's Count bytes, or the 28 bytes
// of the header copy after a header switch. Position may run past Size (a
// skip can move it there); any read that needs a byte beyond Size fails.

#include <cstdint>

namespace kv {

struct MatchInput {
  const std::uint8_t* Bytes = nullptr;
  std::uint32_t Size = 0;
  std::uint32_t Position = 0;
  bool InHeaderCopy = false;

  // True when `count` bytes from Position + `from` are there to read.
  bool Has(std::uint32_t count, std::uint32_t from = 0) const {
    const std::uint64_t end = std::uint64_t{Position} + from + count;
    return end <= Size;
  }
  std::uint8_t At(std::uint32_t from) const { return Bytes[Position + from]; }
};

}  // namespace kv
