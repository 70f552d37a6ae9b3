/*
 * Checks ParseProfileInteger against a table of texts. A text must be one whole decimal or 0x
 * number that fits in 32 bits; anything else gives an empty result.
 */
#include <gtest/gtest.h>

#include <optional>

#include "platform/profile/profile_number.h"

namespace kv {
namespace {

TEST(ParseProfileInteger, WholeValueMustBeANumber) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> expected;
  };
  // Decimal must fit the signed range, so 2147483648 fails, while hex may fill all 32 bits. A sign
  // before 0x, a bare 0x and trailing text are all refused.
  const Case cases[] = {
      {"0", 0},
      {"1", 1},
      {"65537", 65537},
      {"-1", -1},
      {"+7", 7},
      {"007", 7},
      {"0x10", 16},
      {"0X1f", 31},
      {"0xFFFFFFFF", -1},  // hexadecimal gives the 32-bit pattern
      {"0x000000010", 16},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"0x100000000", std::nullopt},
      {"0x", std::nullopt},
      {"0xG", std::nullopt},
      {"-0x10", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"yes", std::nullopt},
      {"true", std::nullopt},
      {"12abc", std::nullopt},
      {"1 2", std::nullopt},
  };
  // The quoted text is streamed into each failure message, so an empty or spaced input shows
  // plainly.
  for (const Case& c : cases) EXPECT_EQ(ParseProfileInteger(c.text), c.expected) << '"' << c.text << '"';
}

}  // namespace
}  // namespace kv
