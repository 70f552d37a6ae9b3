/*
 * Splits the .info member into lines on '\n', dropping a trailing '\r'. It skips empty lines, DSIG
 * lines and a header on the first line, and requires every other line to be name:size:sha256. The
 * first bad line or repeated name fails the whole list, with the reason in problem. Digests are
 * lower-cased so they compare directly with LowerHex output; std::less<> allows lookups by
 * string_view.
 */
#include "tools/kvsig/clamav/info_list.h"

#include "tools/kvsig/clamav/line_fields.h"

namespace kv::clamav {

std::optional<std::map<std::string, InfoEntry, std::less<>>> ParseInfoList(std::string_view text,
                                                                          std::string& problem) {
  std::map<std::string, InfoEntry, std::less<>> entries;
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.starts_with("DSIG:") || (lineNumber == 1 && line.starts_with("ClamAV-VDB:"))) {
      continue;
    }
    const LineFields fields = SplitFields(line);
    const std::optional<std::uint64_t> size = fields.count == 3 ? ParseDecimal(fields.field[1]) : std::nullopt;
    bool hexDigest = fields.count == 3 && fields.field[2].size() == 64;
    // The scan stops at the first character that is not a hex digit.
    for (std::size_t i = 0; hexDigest && i < 64; ++i) hexDigest = HexValue(fields.field[2][i]) >= 0;
    if (fields.tooMany || !size || !hexDigest || fields.field[0].empty()) {
      problem = "line " + std::to_string(lineNumber) + " of the .info member is not name:size:sha256";
      return std::nullopt;
    }
    InfoEntry entry{*size, {}};
    for (char c : fields.field[2]) entry.sha256 += static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
    // A repeated name fails the parse instead of replacing the earlier entry.
    if (!entries.emplace(std::string(fields.field[0]), std::move(entry)).second) {
      problem = "the .info member lists " + std::string(fields.field[0]) + " twice";
      return std::nullopt;
    }
  }
  return entries;
}

}  // namespace kv::clamav
