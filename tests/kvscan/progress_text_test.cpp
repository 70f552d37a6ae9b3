/*
 * Checks FitProgressText, which fits text into a given number of columns: text that is too long
 * keeps its end behind "...", and control characters such as ESC, BEL, newline, CR and the
 * two-byte C1 CSI each become one "?".
 */
#include <gtest/gtest.h>

#include "cli/kvscan/progress_line.h"

namespace kv {
namespace {

TEST(ProgressTextTest, FitsOneTerminalLineAndDefusesControlCharacters) {
  struct Case {
    std::string text;
    std::size_t columns;
    std::string shown;
  };
  // For example, "/home/abcdef.com" in 10 columns keeps its last 7 characters, "def.com", after
  // "..."; with 2 columns even the dots are cut.
  const Case cases[] = {
      {"/home/a.com", 40, "/home/a.com"},
      {"/home/abcdef.com", 10, "...def.com"},
      {"/tmp/\x1b]0;owned\x07.com", 40, "/tmp/?]0;owned?.com"},
      {"line\nbreak\r", 40, "line?break?"},
      {"c1 \xC2\x9B" "31m", 40, "c1 ?31m"},
      {"caf\xC3\xA9s/\xE6\x96\x87\xE5\xAD\x97.doc", 9, "...\xE6\x96\x87\xE5\xAD\x97.doc"},
      {"abc", 2, ".."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FitProgressText(c.text, c.columns), c.shown);
  }
}

}  // namespace
}  // namespace kv
