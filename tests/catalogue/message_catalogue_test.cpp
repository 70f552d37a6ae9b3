// The catalogue object the windows use: its language, the shared buffer of
// GetMessageTextZ, number hints and the captions of tagged controls.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/message_catalogue.h"
#include "tests/catalogue/catalogue_test_support.h"

namespace kv {
namespace {

class MessageCatalogueTest : public ::testing::Test {
 protected:
  // Languages 1 and 2 hold most texts. Message 129 holds a single byte 0xE0, which GetDisplayText
  // turns into UTF-8 "à". Message 200 is 300 bytes long, for the zero-terminated buffer case.
  MessageCatalogueTest()
      : catalogue_(folder_.Write(kLanguageFileName,
                                 test::BuildCatalogue({{1, 1, "&OK"},
                                                       {1, 2, "&OK"},
                                                       {7, 1, "sette"},
                                                       {7, 2, "seven"},
                                                       {8, 1, "otto"},
                                                       {8, 2, "eight"},
                                                       {101, 2, "Starts the scan"},
                                                       {129, 2, "Modalit\xE0 Internet"},
                                                       {200, 2, std::string(300, 'x')}}))) {
    // A catalogue starts with language 0, which finds nothing, so the fixture sets English before
    // every test.
    catalogue_.SetLanguageNumber(kLanguageEnglish);
  }

  // folder_ must stay declared before catalogue_: members are initialised in declaration order,
  // and catalogue_'s initialiser calls folder_.Write.
  test::ScratchFolder folder_;
  MessageCatalogue catalogue_;
};

TEST_F(MessageCatalogueTest, LooksUpInItsLanguage) {
  EXPECT_EQ(catalogue_.GetMessageText(7), "seven");
  catalogue_.SetLanguageNumber(kLanguageItaliano);
  EXPECT_EQ(catalogue_.GetMessageText(7), "sette");
  // Message 0 yields an empty text even though the file exists.
  EXPECT_EQ(catalogue_.GetMessageText(0), "");
}

TEST_F(MessageCatalogueTest, LanguageIsZeroUntilSetAndThenNothingIsFound) {
  // A second catalogue on the same file finds nothing for message 7 until a language is set,
  // because language 0 matches no record.
  MessageCatalogue fresh(catalogue_.LanguageFile());
  EXPECT_EQ(fresh.LanguageNumber(), 0);
  EXPECT_EQ(fresh.GetMessageText(7), "");
}

TEST_F(MessageCatalogueTest, MissingCatalogueGivesEmptyTextsEverywhere) {
  // The path lies in a folder that does not exist. Every accessor then yields an empty text
  // instead of failing, and a hint that would resolve against a real catalogue also comes back
  // empty.
  MessageCatalogue missing(folder_.Path() / "nothing" / kLanguageFileName);
  missing.SetLanguageNumber(kLanguageEnglish);
  EXPECT_EQ(missing.GetMessageText(7), "");
  EXPECT_STREQ(missing.GetMessageTextZ(7), "");
  EXPECT_EQ(missing.ResolveHintNumber("101"), "");
}

// GetMessageTextZ returns a pointer into one buffer that every call reuses, so a caller must copy
// the text before asking for another. A missing number leaves the buffer empty.
TEST_F(MessageCatalogueTest, SecondZeroTerminatedTextOverwritesTheFirst) {
  const char* first = catalogue_.GetMessageTextZ(7);
  EXPECT_STREQ(first, "seven");
  const char* second = catalogue_.GetMessageTextZ(8);
  EXPECT_EQ(first, second);  // one shared buffer
  EXPECT_STREQ(first, "eight");
  EXPECT_STREQ(catalogue_.GetMessageTextZ(9), "");
}

TEST_F(MessageCatalogueTest, ZeroTerminatedTextLongerThanTheBufferComesWhole) {
  // Message 200 is 300 bytes long and must come back whole from GetMessageTextZ.
  EXPECT_EQ(std::string(catalogue_.GetMessageTextZ(200)), std::string(300, 'x'));
}

TEST_F(MessageCatalogueTest, DisplayTextIsUtf8) {
  EXPECT_EQ(catalogue_.GetMessageText(129), "Modalit\xE0 Internet");
  EXPECT_EQ(catalogue_.GetDisplayText(129), "Modalità Internet");
}

// Only strings of one to three decimal digits are looked up: "007" is message 7, and the result is
// the UTF-8 display text. A digit string the catalogue lacks gives "". Four digits, letters,
// blanks or a sign leave the hint shown unchanged.
TEST_F(MessageCatalogueTest, HintsOfOneToThreeDigitsAreMessageNumbers) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"101", "Starts the scan"},
      {"7", "seven"},
      {"007", "seven"},
      {"129", "Modalità Internet"},
      {"999", ""},  // a number the catalogue lacks
      {"1010", "1010"},
      {"", ""},
      {"ab", "ab"},
      {"1a", "1a"},
      {" 7", " 7"},
      {"-1", "-1"},
      {"Pianeta terra", "Pianeta terra"},
  };
  for (const auto& [hint, shown] : cases) EXPECT_EQ(catalogue_.ResolveHintNumber(hint), shown) << hint;
}

// Only tags above 0 are used, and their low 16 bits give the number: 65537 is 0x10001, so message
// 1. For 65536 the low bits are 0, which clears the caption. Tags of 0 or below leave the caption
// untouched.
TEST_F(MessageCatalogueTest, CaptionsComeFromTheLow16BitsOfPositiveTags) {
  struct Case {
    std::int64_t tag;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {7, "seven"},
      {65537, "&OK"},         // 0x10001: message 1
      {65536 + 8, "eight"},
      {65536, ""},            // above 0, but the number it forms is 0
      {9, ""},                // a number the catalogue lacks empties the caption
      {0, "design"},
      {-7, "design"},
  };
  // Every caption starts as "design", so a caption left untouched can be told apart from one
  // cleared to "".
  std::vector<std::string> captions(cases.size(), "design");
  std::vector<TaggedCaption> items;
  // items keep pointers into captions. That vector is never resized afterwards, so the pointers
  // stay valid through ApplyCatalogueCaptions.
  for (std::size_t i = 0; i < cases.size(); ++i) items.push_back({cases[i].tag, &captions[i]});
  ApplyCatalogueCaptions(catalogue_, items);
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(captions[i], cases[i].expected) << cases[i].tag;
}

}  // namespace
}  // namespace kv
