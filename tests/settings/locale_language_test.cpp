#include <gtest/gtest.h>

#include <cstdint>

#include "session/settings/locale_language.h"

namespace kv {
namespace {

TEST(LocaleLanguageTest, TheFirstLocaleSetNamesTheLanguageElseItaliano) {
  struct Case {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    std::uint16_t expected;
  };
  const Case cases[] = {
      {nullptr, nullptr, "it_IT.UTF-8", 1},
      {nullptr, nullptr, "en_GB.UTF-8", 2},
      {nullptr, nullptr, "fr_CA.ISO-8859-1", 3},
      {nullptr, nullptr, "de_AT@euro", 4},
      {nullptr, nullptr, "es", 5},
      {nullptr, nullptr, "EN_us", 2},
      // Languages the catalogue has no texts for, and no language at all.
      {nullptr, nullptr, "pt_BR.UTF-8", 1},
      {nullptr, nullptr, "C.UTF-8", 1},
      {nullptr, nullptr, "POSIX", 1},
      {nullptr, nullptr, "eng", 1},
      {nullptr, nullptr, nullptr, 1},
      // LC_ALL before LC_MESSAGES before LANG; an empty one does not count.
      {"de_DE.UTF-8", "fr_FR.UTF-8", "en_US.UTF-8", 4},
      {nullptr, "fr_FR.UTF-8", "en_US.UTF-8", 3},
      {"", "", "es_ES.UTF-8", 5},
      {"C", nullptr, "de_DE.UTF-8", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lcAll ? c.lcAll : "-") + " " + (c.lcMessages ? c.lcMessages : "-") + " " +
                 (c.lang ? c.lang : "-"));
    EXPECT_EQ(LanguageOfLocale(c.lcAll, c.lcMessages, c.lang), c.expected);
  }
}

}  // namespace
}  // namespace kv
