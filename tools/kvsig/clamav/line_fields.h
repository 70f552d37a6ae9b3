#pragma once
// What the line formats share: fields split at ':' (a bounded number, so a
// line of ten thousand colons costs no more than one of five), decimal
// numbers, hex digits, names and functionality levels.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "tools/kvsig/clamav/skip_reason.h"

namespace kv::clamav {

inline constexpr std::size_t kMaxFields = 8;

struct LineFields {
  std::array<std::string_view, kMaxFields> field;
  std::size_t count = 0;
  bool tooMany = false;  // more than kMaxFields
};

LineFields SplitFields(std::string_view line);

// A decimal number without sign, or nothing (empty, other characters, overflow).
std::optional<std::uint64_t> ParseDecimal(std::string_view text);

// The value of each character as a hex digit, or -1: millions of hashes are
// decoded per import, and a table lookup has no branch to mispredict.
inline constexpr std::array<std::int8_t, 256> kHexValues = [] {
  std::array<std::int8_t, 256> values{};
  values.fill(-1);
  for (int i = 0; i < 10; ++i) values['0' + i] = static_cast<std::int8_t>(i);
  for (int i = 0; i < 6; ++i) {
    values['a' + i] = static_cast<std::int8_t>(10 + i);
    values['A' + i] = static_cast<std::int8_t>(10 + i);
  }
  return values;
}();

inline int HexValue(char c) { return kHexValues[static_cast<unsigned char>(c)]; }

// Fills `out` (half the digits' count) from hex digits; false on a non-digit.
bool DecodeHex(std::string_view digits, std::span<std::uint8_t> out);

// A signature name the scanner can report: not empty, no control character.
bool IsReportableName(std::string_view name);

// Checks the optional functionality levels in fields [first, count): each a
// number. Gives the minimum level (0 when absent), or the reason.
struct LevelCheck {
  std::uint64_t minimum = 0;
  std::optional<SkipReason> problem;
};
LevelCheck CheckLevels(const LineFields& fields, std::size_t first);

}  // namespace kv::clamav
