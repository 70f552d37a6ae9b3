/*
 * Tests how tab-separated finding lines, and whole status texts made of such lines, become
 * ReportedFinding values. A line needs a non-empty path in its first field and a non-empty
 * signature in its second; any later fields, such as a pid, are ignored. A status keeps only the
 * lines that start with "found: " and parse, in their original order.
 */
#include "platform/driverlink/resident_findings.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(ResidentFindings, OneLineGivesPathAndSignatureOrNothing) {
  struct Case {
    const char* line;
    std::optional<ReportedFinding> expected;
  };
  // Worked cases: "/x" lacks the signature field, "\tSig\t1" has an empty path, "/x\t\t1" has an
  // empty signature, so each of them gives nothing.
  const Case cases[] = {
      {"/home/u/a b.com\tEicar-Test\t41", ReportedFinding{"/home/u/a b.com", "Eicar-Test"}},
      {"/x\tSig", ReportedFinding{"/x", "Sig"}},  // no pid
      {"/x\tSig\t1\textra", ReportedFinding{"/x", "Sig"}},
      {"/x", std::nullopt},
      {"\tSig\t1", std::nullopt},
      {"/x\t\t1", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseFindingLine(c.line), c.expected) << c.line;
}

TEST(ResidentFindings, TheStatusListsOnlyItsFoundLinesInOrder) {
  // "marked: /found: here" does not start with "found: " and is skipped; "found: broken" has no
  // tab and is dropped; the last line still counts without a trailing newline.
  const std::string status =
      "running: pid 9\nmarked: /found: here\nopens: 3\nfound: /a\tOne\t1\nfound: broken\n"
      "holders: 0\nfound: /b\tTwo\t2";  // the last line without its newline
  EXPECT_EQ(FindingsInStatus(status), (std::vector<ReportedFinding>{{"/a", "One"}, {"/b", "Two"}}));
  EXPECT_TRUE(FindingsInStatus("").empty());
  EXPECT_TRUE(FindingsInStatus("running: pid 9\n\n\n").empty());
}

}  // namespace
}  // namespace kv
