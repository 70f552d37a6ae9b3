/*
 * Parses the fixed-size text header of a ClamAV container into a CvdHeader, or returns nullopt and
 * puts the reason in problem.
 */
#include "tools/kvsig/clamav/cvd_header.h"

#include <vector>

#include "tools/kvsig/clamav/line_fields.h"

namespace kv::clamav {

std::optional<CvdHeader> ParseCvdHeader(std::string_view header, std::string& problem) {
  if (header.size() < kCvdHeaderSize) {
    problem = "shorter than its 512-byte header";
    return std::nullopt;
  }
  // Only the first kCvdHeaderSize bytes are parsed; anything after them is ignored.
  header = header.substr(0, kCvdHeaderSize);
  if (!header.starts_with("ClamAV-VDB:")) {
    problem = "no ClamAV-VDB header";
    return std::nullopt;
  }
  // Strips the trailing spaces, NULs and newlines before the header is split.
  while (!header.empty() && (header.back() == ' ' || header.back() == '\0' || header.back() == '\n')) {
    header.remove_suffix(1);
  }
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  // Splits on ':' and stops at 10 fields, which is enough to tell that there are too many. For
  // example, 'ClamAV-VDB:t:1:2:3:m:s:b' gives 8 fields, with field 0 being 'ClamAV-VDB'.
  while (fields.size() < 10) {
    const std::size_t colon = header.find(':', start);
    fields.push_back(header.substr(start, colon == std::string_view::npos ? colon : colon - start));
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  if (fields.size() < 8 || fields.size() > 9) {
    problem = "a header with " + std::to_string(fields.size()) + " fields instead of 8 or 9";
    return std::nullopt;
  }
  CvdHeader parsed;
  parsed.buildTime = fields[1];
  const std::optional<std::uint64_t> version = ParseDecimal(fields[2]);
  const std::optional<std::uint64_t> signatures = ParseDecimal(fields[3]);
  const std::optional<std::uint64_t> level = ParseDecimal(fields[4]);
  if (!version || !signatures || !level) {
    problem = "a header whose version, signature count or level is no number";
    return std::nullopt;
  }
  parsed.version = *version;
  parsed.signatures = *signatures;
  parsed.level = *level;
  // Uppercase hex digits are lowered so the MD5 compares equal with LowerHex output.
  for (char c : fields[5]) parsed.md5 += static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
  parsed.builder = fields[7];
  return parsed;
}

}  // namespace kv::clamav
