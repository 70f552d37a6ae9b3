// The readable catalogue source: what it accepts, and the file:line errors for
// what it refuses.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tools/kvlang/catalogue_source.h"

namespace kv {
namespace {

// A block with a text in every language; `it` replaces the Italian line.
std::string Block(int number, const std::string& it = "it: \"testo\"") {
  return std::to_string(number) + "\n" + it +
         "\nen: \"text\"\nfr: \"texte\"\nde: \"Text\"\nes: \"texto\"\n";
}

// The source has a byte-order mark, CRLF endings, a comment, indentation, trailing blanks after
// the quote and a leading-zero number. The texts come out sorted by number and then by language
// (it 1, en 2, fr 3, de 4, es 5), whatever the source order. UTF-8 is turned into single ANSI
// bytes, and \x00 gives an embedded NUL.
TEST(CatalogueSourceTest, ParsesBlocksIntoSortedAnsiTexts) {
  const std::string source =
      "\xEF\xBB\xBF# a comment\r\n"
      "\n"
      "129\r\n"
      "  es: \"Modo Internet\"\r\n"
      "  it: \"Modalità Internet\"   \r\n"
      "  en: \"Internet mode\"\r\n"
      "  fr: \"Mode Internet\"\r\n"
      "  de: \"Internet-Modus\"\r\n"
      "0007\n"
      "it: \"Lista virus \"\n"
      "en: \"say \\\"hi\\\"\\n\\\\ \\t\\r\"\n"
      "fr: \"\\x81\\x00\"\n"
      "de: \"\"\n"
      "es: \"¿Sí?\"\n";
  const ParsedCatalogueSource parsed = ParseCatalogueSource(source, "src");
  ASSERT_TRUE(parsed.errors.empty()) << parsed.errors.front();
  const std::vector<CatalogueText> expected = {
      {7, 1, "Lista virus "},
      {7, 2, "say \"hi\"\n\\ \t\r"},
      {7, 3, std::string("\x81\0", 2)},
      {7, 4, ""},
      {7, 5, "\xBFS\xED?"},
      {129, 1, "Modalit\xE0 Internet"},
      {129, 2, "Internet mode"},
      {129, 3, "Mode Internet"},
      {129, 4, "Internet-Modus"},
      {129, 5, "Modo Internet"},
  };
  ASSERT_EQ(parsed.texts.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(parsed.texts[i].number, expected[i].number) << i;
    EXPECT_EQ(parsed.texts[i].language, expected[i].language) << i;
    EXPECT_EQ(parsed.texts[i].text, expected[i].text) << i;
  }
}

// Any error drops every text, so each case must both report its error and yield no texts.
TEST(CatalogueSourceTest, RefusesMalformedSourcesWithFileAndLine) {
  struct Case {
    std::string source;
    std::string error;
  };
  // Missing languages are reported at the message number's line. A text longer than 65535 bytes is
  // refused, since the length must fit in 16 bits.
  const std::vector<Case> cases = {
      {"7\nit: \"a\"\n", "src:1: message 7 has no text in en (English)"},
      {Block(7) + "\n" + Block(7), "src:8: message 7 appears twice (first at line 1)"},
      {Block(7, "it: \"a\"\nit: \"b\""), "src:3: message 7 has a second text in it (first at line 2)"},
      {"it: \"a\"\n" + Block(7), "src:1: a language line needs a message number above it"},
      {Block(7, "pt: \"a\""), "src:2: unknown language \"pt\" (expected it, en, fr, de or es)"},
      {Block(7, "hello"), "src:2: expected a message number or a line like  en: \"text\""},
      {Block(7, "it: testo"), "src:2: expected a message number or a line like  en: \"text\""},
      {Block(0), "src:1: message number 0 is out of range (1 to 65535)"},
      {Block(65536), "src:1: message number 65536 is out of range (1 to 65535)"},
      {Block(7, "it: \"open"), "src:2: the text has no closing quote"},
      {Block(7, "it: \"a\" b"), "src:2: unexpected characters after the closing quote"},
      {Block(7, "it: \"a\\q\""), "src:2: unknown escape (use \\\" \\\\ \\n \\r \\t or \\xHH)"},
      {Block(7, "it: \"\\x4\""), "src:2: \\x needs two hexadecimal digits"},
      {Block(7, "it: \"Erd\xC5\x91s\""), "src:2: \"\xC5\x91\" (U+0151) has no byte in the Windows ANSI code page"},
      {Block(7, "it: \"\xC3(\""), "src:2: the text is not valid UTF-8"},
      {Block(7, "it: \"a\tb\""), "src:2: a control character in the text (write \\n, \\r or \\t)"},
      {Block(7, "it: \"" + std::string(65536, 'x') + "\""), "src:2: the text is 65536 bytes long; at most 65535 fit"},
  };
  for (const Case& c : cases) {
    const ParsedCatalogueSource parsed = ParseCatalogueSource(c.source, "src");
    const bool reported = std::find(parsed.errors.begin(), parsed.errors.end(), c.error) != parsed.errors.end();
    EXPECT_TRUE(reported) << "expected: " << c.error << "\nfirst of " << parsed.errors.size() << ": "
                          << (parsed.errors.empty() ? "none" : parsed.errors.front());
    EXPECT_TRUE(parsed.texts.empty());
  }
}

TEST(CatalogueSourceTest, ReportsEveryErrorInLineOrder) {
  const std::string source = "5\nit: \"a\"\n" + Block(6, "it: \"b") + Block(6);
  const std::vector<std::string> expected = {
      "src:1: message 5 has no text in en (English)",
      "src:1: message 5 has no text in fr (Français)",
      "src:1: message 5 has no text in de (Deutsch)",
      "src:1: message 5 has no text in es (Español)",
      "src:4: the text has no closing quote",
      "src:9: message 6 appears twice (first at line 3)",
  };
  EXPECT_EQ(ParseCatalogueSource(source, "src").errors, expected);
}

// All 256 byte values, including controls and bytes that need \xHH, must survive quoting and
// parsing unchanged.
TEST(CatalogueSourceTest, QuotedTextParsesBackToTheSameBytes) {
  std::string everyByte;
  for (int byte = 0; byte < 256; ++byte) everyByte += static_cast<char>(byte);
  const std::string source = "1\nit: " + QuoteCatalogueText(everyByte) +
                             "\nen: \"\"\nfr: \"\"\nde: \"\"\nes: \"\"\n";
  const ParsedCatalogueSource parsed = ParseCatalogueSource(source, "src");
  ASSERT_TRUE(parsed.errors.empty()) << parsed.errors.front();
  EXPECT_EQ(parsed.texts.front().text, everyByte);
}

}  // namespace
}  // namespace kv
