#pragma once
// Splitting text files into lines. CR, LF and CR LF each end a line, since the
// files may have been written by any editor; each line keeps its own end so a
// file can be written back with every untouched line exactly as it was.

#include <string_view>
#include <vector>

namespace kv {

struct TextLine {
  std::string_view Text;  // the line without its end
  std::string_view End;   // "\r\n", "\r", "\n", or empty for a last line without one
};

// The lines of `text`. A text that ends with a line end has no empty line after
// it; a blank line inside the text is an empty line.
std::vector<TextLine> SplitLines(std::string_view text);

}  // namespace kv
