/*
 * Splits a line into at most kMaxFields colon-separated views and parses the pieces: unsigned
 * decimals with an exact overflow test, pairs of hex digits through the lookup table, printable
 * names, and a run of trailing level fields.
 */
#include "tools/kvsig/clamav/line_fields.h"

namespace kv::clamav {

// Each colon starts a new field, so "a::b" gives three fields with an empty middle one, and a
// trailing colon gives an empty last field. The full check runs before storing, so exactly
// kMaxFields fields are accepted and only a further one sets tooMany.
LineFields SplitFields(std::string_view line) {
  LineFields fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t colon = line.find(':', start);
    if (fields.count == kMaxFields) {
      fields.tooMany = true;
      return fields;
    }
    // With no colon left, npos as the length takes the rest of the line.
    fields.field[fields.count++] = line.substr(start, colon == std::string_view::npos ? colon : colon - start);
    if (colon == std::string_view::npos) return fields;
    start = colon + 1;
  }
}

std::optional<std::uint64_t> ParseDecimal(std::string_view text) {
  // Refuses more than twenty digits, the length of UINT64_MAX, even when they are leading zeros.
  if (text.empty() || text.size() > 20) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // value * 10 + digit fits exactly when value <= (UINT64_MAX - digit) / 10:
    // 18446744073709551615 passes, 18446744073709551616 fails at its last digit.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

bool DecodeHex(std::string_view digits, std::span<std::uint8_t> out) {
  // The sign bits of all digits, gathered: one test at the end.
  int invalid = 0;
  // Reads 2 * out.size() characters, so digits must hold at least that many; the bytes written
  // when a digit is bad carry no meaning, and only the return value tells.
  for (std::size_t i = 0; i < out.size(); ++i) {
    const int high = HexValue(digits[2 * i]);
    const int low = HexValue(digits[2 * i + 1]);
    invalid |= high | low;
    out[i] = static_cast<std::uint8_t>(high << 4 | (low & 15));
  }
  return invalid >= 0;
}

bool IsReportableName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes 0x80 and up pass, so UTF-8 names are kept; only C0 controls and DEL are refused.
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

LevelCheck CheckLevels(const LineFields& fields, std::size_t first) {
  LevelCheck check;
  // Every field from first on must be a number, but minimum takes only the first of them; with
  // first == count the loop is empty and minimum stays 0 with no problem.
  for (std::size_t i = first; i < fields.count; ++i) {
    const std::optional<std::uint64_t> level = ParseDecimal(fields.field[i]);
    if (!level) {
      check.problem = SkipReason::BadLevel;
      return check;
    }
    if (i == first) check.minimum = *level;
  }
  return check;
}

}  // namespace kv::clamav
