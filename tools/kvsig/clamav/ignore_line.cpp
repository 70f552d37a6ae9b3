/*
 * Accepts an .ign2 line of one or two fields, where a second field must be 32 hex digits, and
 * returns the first field as the name to ignore; the digest is checked for form but neither kept
 * nor compared.
 */
#include "tools/kvsig/clamav/ignore_line.h"

#include "tools/kvsig/clamav/line_fields.h"

namespace kv::clamav {

std::variant<std::string_view, SkipReason> ParseIgnoreLine(std::string_view line) {
  if (line.empty()) return SkipReason::EmptyLine;
  const LineFields fields = SplitFields(line);
  if (fields.tooMany || fields.count > 2) return SkipReason::TooManyFields;
  if (fields.count == 2) {
    if (fields.field[1].size() != 32) return SkipReason::HashLength;
    for (char c : fields.field[1]) {
      if (HexValue(c) < 0) return SkipReason::HashDigit;
    }
  }
  if (!IsReportableName(fields.field[0])) return SkipReason::BadName;
  return fields.field[0];
}

}  // namespace kv::clamav
