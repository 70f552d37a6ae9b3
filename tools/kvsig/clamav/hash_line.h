#pragma once
// The hash lines of ClamAV's databases:
//   .hdb .hsb .fp .sfp   Hash:FileSize:Name[:MinLevel[:MaxLevel]]
//   .mdb .msb            SectionSize:Hash:Name[:MinLevel[:MaxLevel]]
// The hash type follows from its length (32 hex digits MD5, 40 SHA-1, 64
// SHA-256). A size may be "*" (any size) only with a minimum level of 73,
// as ClamAV's documentation requires.

#include <array>
#include <cstdint>
#include <string_view>
#include <variant>

#include "imported/digest/digest_type.h"
#include "tools/kvsig/clamav/skip_reason.h"

namespace kv::clamav {

enum class HashLayout : std::uint8_t { HashFirst, SizeFirst };

struct HashLine {
  DigestType type = DigestType::Md5;
  std::array<std::uint8_t, 32> digest{};  // DigestLength(type) bytes used
  std::uint64_t size = 0;                 // kAnySize for "*"
  std::string_view name;                  // points into the line
};

std::variant<HashLine, SkipReason> ParseHashLine(std::string_view line, HashLayout layout);

}  // namespace kv::clamav
