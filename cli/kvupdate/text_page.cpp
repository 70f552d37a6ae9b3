/*
 * Prints the update page's memo lines to the output stream and its message boxes to the error
 * stream. Control bytes in a line are replaced before the line is converted from Windows-1252 to
 * UTF-8. ProcessEvents only runs the idle callback.
 */
#include "cli/kvupdate/text_page.h"

#include "catalogue/cp1252.h"

namespace kv {

std::string PrintableLine(const std::string& line) {
  std::string safe = line;
  for (char& c : safe) {
    const auto byte = static_cast<unsigned char>(c);
    // Tab is kept. Bytes 0x80 and up are left for Cp1252ToUtf8 to convert.
    if ((byte < 0x20 && byte != '\t') || byte == 0x7F) c = '?';
  }
  return Cp1252ToUtf8(safe);
}

void TextUpdatePage::AddMemoLine(const std::string& line) {
  std::fprintf(out_, "%s\n", PrintableLine(line).c_str());
  // The flush after each line makes the line appear at once even when stdout is fully buffered, as
  // it is for a pipe.
  std::fflush(out_);
}

void TextUpdatePage::SetMemoText(const std::string& text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    AddMemoLine(text.substr(start, end - start));
    start = end;
    // CR, LF and CRLF each end one line. A final break adds no empty line, but "a\n\nb" prints
    // "a", an empty line, then "b".
    if (start < text.size() && text[start] == '\r') ++start;
    if (start < text.size() && text[start] == '\n') ++start;
  }
}

void TextUpdatePage::ShowErrorBox(const std::string& text, const std::string& caption) {
  std::fprintf(err_, "kvupdate: %s: %s\n", caption.c_str(), text.c_str());
}

bool TextUpdatePage::ProcessEvents() {
  if (idle_) idle_();
  // The idle callback runs on every call, and the result is false whatever it does.
  return false;
}

}  // namespace kv
