/*
 * Turns text into the pieces of a desktop entry file: escaped string values, a quoted and escaped
 * Exec command line, and a lower-case slug for file and menu names. ExecValue builds on
 * QuoteExecArgument. It quotes each argument first and then applies the general escapes to the
 * joined line, so the two layers must stay in that order.
 */
#include "platform/menuentries/desktop_entry.h"

namespace kv {

std::string EscapeDesktopValue(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      // Only a blank at index 0 becomes \s and later blanks stay as they are, so "  a" gives "\s
      // a".
      case ' ': out += i == 0 ? "\\s" : " "; break;
      default: out += c;
    }
  }
  return out;
}

std::string QuoteExecArgument(std::string_view argument) {
  std::string out = "\"";
  for (const char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    out += c;
    // The percent sign is doubled after it is copied, so "50%" becomes "50%%" inside the quotes.
    if (c == '%') out += '%';
  }
  out += '"';
  return out;
}

std::string ExecValue(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) line += ' ';
    line += QuoteExecArgument(argument);
  }
  // The general escapes come on top of the quoting: a quoted backslash is
  // written as four backslashes in the file.
  std::string out;
  for (const char c : line) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::string DesktopSlug(std::string_view text) {
  std::string slug;
  bool dash = false;
  for (const char c : text) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    const bool upper = c >= 'A' && c <= 'Z';
    if (letter || upper) {
      // Runs of separators collapse to one dash, and no dash is written before the first kept
      // character or after the last. For example, "  Hello, World! " gives "hello-world".
      if (dash && !slug.empty()) slug += '-';
      dash = false;
      slug += upper ? static_cast<char>(c - 'A' + 'a') : c;
    } else {
      dash = true;
    }
  }
  return slug.empty() ? "entry" : slug;
}

}  // namespace kv
