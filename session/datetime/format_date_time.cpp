#include "session/datetime/format_date_time.h"

#include <cctype>
#include <cstdio>

namespace kv {

namespace {

std::string Number(int value, int digits) {
  char text[16];
  std::snprintf(text, sizeof(text), "%0*d", digits, value);
  return text;
}

// How many times the letter at `i` repeats (case-insensitive).
std::size_t RunLength(const std::string& s, std::size_t i) {
  std::size_t n = 1;
  while (i + n < s.size() && std::tolower(static_cast<unsigned char>(s[i + n])) ==
                                 std::tolower(static_cast<unsigned char>(s[i])))
    ++n;
  return n;
}

}  // namespace

std::string FormatDateTime(const std::string& picture, const std::tm& t) {
  std::string out;
  bool lastWasHour = false;
  for (std::size_t i = 0; i < picture.size();) {
    const char c = picture[i];
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c == '\'' || c == '"') {
      const std::size_t end = picture.find(c, i + 1);
      const std::size_t stop = end == std::string::npos ? picture.size() : end;
      out.append(picture, i + 1, stop - i - 1);
      i = stop == picture.size() ? stop : stop + 1;
      continue;
    }
    const std::size_t run = RunLength(picture, i);
    const int two = run >= 2 ? 2 : 1;
    bool hour = false;
    switch (lower) {
      case 'd':
        out += Number(t.tm_mday, two);
        break;
      case 'm':
        out += lastWasHour ? Number(t.tm_min, two) : Number(t.tm_mon + 1, two);
        break;
      case 'y':
        out += run >= 3 ? Number(t.tm_year + 1900, 4) : Number((t.tm_year + 1900) % 100, 2);
        break;
      case 'h':
        out += Number(t.tm_hour, two);
        hour = true;
        break;
      case 'n':
        out += Number(t.tm_min, two);
        break;
      case 's':
        out += Number(t.tm_sec, two);
        break;
      default:
        out.append(run, c);
        // Separators between an hour and its minutes keep the minute reading.
        if (c == ':' || c == '.' || c == ' ') hour = lastWasHour;
        break;
    }
    lastWasHour = hour;
    i += run;
  }
  return out;
}

std::string FormatNow(const std::string& picture) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return FormatDateTime(picture, local);
}

}  // namespace kv
