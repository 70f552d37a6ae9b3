/*
 * Maps a locale name, or the first set and non-empty one of LC_ALL, LC_MESSAGES and LANG, to a
 * catalogue language number, falling back to Italiano.
 */
#include "session/settings/locale_language.h"

#include <cstdlib>
#include <string>

namespace kv {

std::uint16_t LanguageOfLocale(std::string_view locale) {
  // language[_territory][.codeset][@modifier]
  const std::string_view code = locale.substr(0, locale.find_first_of("_.@"));
  std::string lower;
  for (char c : code) lower += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  constexpr std::string_view kCodes[] = {"it", "en", "fr", "de", "es"};
  // Numbers follow kCodes from 1: for "DE_de" the code "DE" lowers to "de", found at index 3,
  // giving 4.
  for (std::uint16_t number = 1; number <= std::size(kCodes); ++number) {
    if (lower == kCodes[number - 1]) return number;
  }
  return kItaliano;
}

std::uint16_t LanguageOfLocale(const char* lcAll, const char* lcMessages, const char* lang) {
  for (const char* value : {lcAll, lcMessages, lang}) {
    if (value && *value) return LanguageOfLocale(std::string_view(value));
  }
  return kItaliano;
}

std::uint16_t LanguageOfEnvironment() {
  return LanguageOfLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

}  // namespace kv
