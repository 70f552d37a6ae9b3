#pragma once
// The kinds of hash an imported signature names a file or a PE section by.

#include <cstddef>
#include <cstdint>

namespace kv {

enum class DigestType : std::uint8_t { Md5 = 0, Sha1 = 1, Sha256 = 2 };
inline constexpr std::size_t kDigestTypeCount = 3;

// A set of DigestTypes, bit (1 << type).
using DigestTypes = std::uint8_t;
inline constexpr DigestTypes DigestBit(DigestType type) { return static_cast<DigestTypes>(1u << static_cast<unsigned>(type)); }

inline constexpr std::size_t DigestLength(DigestType type) {
  switch (type) {
    case DigestType::Md5:
      return 16;
    case DigestType::Sha1:
      return 20;
    case DigestType::Sha256:
      return 32;
  }
  return 0;
}

// The size that stands for "any size" (a ClamAV "*").
inline constexpr std::uint64_t kAnySize = UINT64_MAX;

}  // namespace kv
