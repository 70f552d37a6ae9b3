#pragma once
// A finished hash as the .info member and a container's header write it:
// lower-case hex.

#include <cstdint>
#include <span>
#include <string>

namespace kv::clamav {

inline std::string LowerHex(std::span<const std::uint8_t> bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * bytes.size());
  for (std::uint8_t byte : bytes) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

}  // namespace kv::clamav
