/*
 * Reads a settings value as a signed 32-bit number. Text starting "0x" or "0X" goes to ParseHex
 * and anything else to ParseDecimal. Either one gives nullopt for the whole value on any stray
 * character, an empty digit run or a number too large; no partial number is ever returned.
 */
#include "platform/profile/profile_number.h"

namespace kv {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::int32_t> ParseHex(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : digits) {
    const int digit = HexDigit(c);
    // The check comes before the shift: a value above 0x0FFFFFFF already fills 28 bits, so one
    // more digit would push bits past 32. Leading zeros keep the value at 0, so "0x000000001"
    // still parses.
    if (digit < 0 || value > 0x0FFFFFFFu) return std::nullopt;
    value = (value << 4) | static_cast<std::uint32_t>(digit);
  }
  // Nine or more significant digits never reach here; eight fill all 32 bits, and the cast wraps,
  // so 0xFFFFFFFF gives -1.
  return static_cast<std::int32_t>(value);
}

std::optional<std::int32_t> ParseDecimal(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // The negative limit is one larger, so "-2147483648" parses. The value never exceeds the limit
  // before the multiply, so the 64-bit product cannot overflow.
  const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > limit) return std::nullopt;
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

}  // namespace

std::optional<std::int32_t> ParseProfileInteger(std::string_view text) {
  // A sign is not taken before "0x": "-0x1" goes to ParseDecimal and fails on the "x". A bare "0x"
  // reaches ParseHex as empty text and gives nullopt.
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) return ParseHex(text.substr(2));
  return ParseDecimal(text);
}

}  // namespace kv
