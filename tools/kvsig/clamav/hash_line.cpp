/*
 * Parses one hash line into digest type, digest bytes, size and name, or returns the first
 * SkipReason met. The checks run in a fixed order: field count, hash length and digits, level
 * fields, size, then name. The hash and size fields swap places according to the layout.
 */
#include "tools/kvsig/clamav/hash_line.h"

#include <span>

#include "tools/kvsig/clamav/line_fields.h"

namespace kv::clamav {
namespace {

// The level from which ClamAV accepts "*" as a size.
constexpr std::uint64_t kAnySizeLevel = 73;

}  // namespace

std::variant<HashLine, SkipReason> ParseHashLine(std::string_view line, HashLayout layout) {
  if (line.empty()) return SkipReason::EmptyLine;
  const LineFields fields = SplitFields(line);
  // Three required fields plus an optional minimum and maximum level make at most five.
  if (fields.tooMany || fields.count > 5) return SkipReason::TooManyFields;
  if (fields.count < 3) return SkipReason::MissingField;
  const std::string_view hash = fields.field[layout == HashLayout::HashFirst ? 0 : 1];
  const std::string_view size = fields.field[layout == HashLayout::HashFirst ? 1 : 0];

  HashLine parsed;
  switch (hash.size()) {
    case 32: parsed.type = DigestType::Md5; break;
    case 40: parsed.type = DigestType::Sha1; break;
    case 64: parsed.type = DigestType::Sha256; break;
    default: return SkipReason::HashLength;
  }
  // Only the first DigestLength(type) bytes of the 32-byte array are written; the rest stay zero.
  if (!DecodeHex(hash, std::span(parsed.digest).first(DigestLength(parsed.type)))) return SkipReason::HashDigit;

  // Levels start at field index 3; the minimum level is checked before a "*" size can be accepted.
  const LevelCheck levels = CheckLevels(fields, 3);
  if (levels.problem) return *levels.problem;
  if (size == "*") {
    if (levels.minimum < kAnySizeLevel) return SkipReason::AnySizeWithoutLevel;
    parsed.size = kAnySize;
  } else {
    const std::optional<std::uint64_t> number = ParseDecimal(size);
    // A decimal that equals kAnySize is refused, so that value only ever stands for "*".
    if (!number || *number == kAnySize) return SkipReason::BadSize;
    parsed.size = *number;
  }
  if (!IsReportableName(fields.field[2])) return SkipReason::BadName;
  parsed.name = fields.field[2];
  return parsed;
}

}  // namespace kv::clamav
