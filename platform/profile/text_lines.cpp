/*
 * Cuts the text at each CR or LF found by find_first_of. A CR directly followed by LF counts as
 * one two-byte end.
 */
#include "platform/profile/text_lines.h"

namespace kv {

std::vector<TextLine> SplitLines(std::string_view text) {
  std::vector<TextLine> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.push_back({text.substr(start), {}});
      break;
    }
    // A CR that is the text's last byte ends its line with a one-byte end.
    std::size_t endLength = (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1;
    lines.push_back({text.substr(start, end - start), text.substr(end, endLength)});
    start = end + endLength;
  }
  return lines;
}

}  // namespace kv
