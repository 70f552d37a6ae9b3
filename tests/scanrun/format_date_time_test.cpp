/*
 * Checks FormatDateTime against one fixed time, 07:04:09 on 5 March 2026. Doubled letters pad to
 * two digits and single letters do not. mm reads as minutes after an hour field and as the month
 * otherwise. Quoted text is copied literally, and an empty picture gives an empty result.
 */
#include <gtest/gtest.h>

#include "session/datetime/format_date_time.h"

namespace kv {
namespace {

TEST(FormatDateTimeTest, Pictures) {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 2;  // March
  t.tm_mday = 5;
  t.tm_hour = 7;
  t.tm_min = 4;
  t.tm_sec = 9;
  const struct {
    const char* picture;
    const char* expected;
  } cases[] = {
      {"hh.nn.ss - dd/mm/yyyy", "07.04.09 - 05/03/2026"},
      {"d/m/yy h:mm", "5/3/26 7:04"},
      {"mm/dd/yyyy hh:mm:ss", "03/05/2026 07:04:09"},
      {"'Ore' hh\"h\"nn", "Ore 07h04"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.picture, t), c.expected) << c.picture;
}

}  // namespace
}  // namespace kv
