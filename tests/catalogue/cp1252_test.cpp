/*
 * Checks both directions of the Windows-1252 conversion. It tests the known pairs, then the round
 * trip of every byte. Its last test checks the failure details: offset, whether the input was bad
 * UTF-8, and the character that has no byte.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/cp1252.h"

namespace kv {
namespace {

TEST(Cp1252Test, ConvertsBothWays) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Scansione", "Scansione"},
      {"Modalit\xE0", "Modalità"},
      {"\x80", "€"},
      {"\x85", "…"},
      {"\x8C\x9C", "Œœ"},
      {"\x9F\xFF", "Ÿÿ"},
      {"Pr\xFC" "fen", "Prüfen"},
      {"\xBF" "Abrir?", "¿Abrir?"},
      {"a\r\nb", "a\r\nb"},
      {std::string("\0", 1), std::string("\0", 1)},
  };
  for (const auto& [ansi, utf8] : cases) {
    EXPECT_EQ(Cp1252ToUtf8(ansi), utf8);
    EXPECT_EQ(Utf8ToCp1252(utf8), ansi) << utf8;
  }
}

TEST(Cp1252Test, EveryDefinedByteSurvivesTheRoundTrip) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string ansi(1, static_cast<char>(byte));
    const std::string utf8 = Cp1252ToUtf8(ansi);
    // These five bytes have no character in the code page. They become U+FFFD, which cannot map
    // back, so they are left out of the round trip.
    const bool undefined = byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
    if (undefined) {
      EXPECT_EQ(utf8, "\xEF\xBF\xBD") << byte;
    } else {
      EXPECT_EQ(Utf8ToCp1252(utf8), ansi) << byte;
    }
  }
}

TEST(Cp1252Test, RefusesWhatTheCodePageCannotHold) {
  struct Case {
    std::string utf8;
    std::size_t offset;
    bool invalidUtf8;
    char32_t character;
  };
  const std::vector<Case> cases = {
      {"ab\xC5\x91", 2, false, 0x0151},          // ő
      {"\xF0\x9F\x98\x80", 0, false, 0x1F600},   // an emoji
      {"x\xC2\x81", 1, false, 0x81},             // a C1 control, not a character of the code page
      {"\xEF\xBF\xBD", 0, false, 0xFFFD},
      {"ok\xC3", 2, true, 0},                    // cut short
      {"\xC0\xAF", 0, true, 0},                  // overlong
      {"\xED\xA0\x80", 0, true, 0},              // a surrogate
      {"\xFF", 0, true, 0},
      {"\xE0\x28\xA0", 0, true, 0},              // a bad continuation byte
  };
  for (const Case& c : cases) {
    Utf8ToCp1252Failure failure;
    EXPECT_FALSE(Utf8ToCp1252(c.utf8, &failure).has_value());
    EXPECT_EQ(failure.offset, c.offset) << c.utf8;
    EXPECT_EQ(failure.invalidUtf8, c.invalidUtf8) << c.utf8;
    // When the input is bad UTF-8, no character can be named, and character stays 0.
    EXPECT_EQ(failure.character, c.character) << c.utf8;
  }
}

}  // namespace
}  // namespace kv
