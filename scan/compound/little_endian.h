#pragma once
// Little-endian numbers inside byte buffers. The callers check the bounds;
// these only assemble the bytes.

#include <cstddef>
#include <cstdint>
#include <span>

namespace kv {

inline std::uint16_t LoadLe16(std::span<const std::uint8_t> bytes, std::size_t pos) {
  return static_cast<std::uint16_t>(bytes[pos] | (bytes[pos + 1] << 8));
}

inline std::uint32_t LoadLe32(std::span<const std::uint8_t> bytes, std::size_t pos) {
  return static_cast<std::uint32_t>(bytes[pos]) |
         static_cast<std::uint32_t>(bytes[pos + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[pos + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[pos + 3]) << 24;
}

}  // namespace kv
