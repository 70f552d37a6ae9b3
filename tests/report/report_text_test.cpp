/*
 * Tests ReportEntryText, which writes an entry's text followed by its status words and returns the
 * entry's flags, and the ReportList that holds entries. The list stores empty strings as no value,
 * calls a listener with the index of each new entry, reports whether it is visible, clears,
 * attaches pictures only to entries with a strip, and keeps references to earlier entries valid as
 * it grows.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "report/report_text.h"

namespace kv {
namespace {

using namespace ReportFlags;

StatusWords Words() {
  // Ten distinct words, so each expected line shows exactly which status was chosen.
  return {"ARCH", "AUTO", "INF", "COPIED", "MOVED", "CLEANED", "FAILED", "DELETED", "TO", "ACTION FAILED"};
}

// One parameterised case: a name for the test title, the entry to add, and the line it must
// produce.
struct TextCase {
  const char* name;
  const char* text;
  const char* detail;
  std::uint32_t flags;
  const char* expected;
};

// Lets gtest print a failing case by its name.
void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }

class ReportEntryTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(ReportEntryTextTest, AppendsStatusWordsInOrder) {
  const TextCase& c = GetParam();
  ReportList list;
  const ReportEntry& entry = list.AddReportEntry(c.text, c.detail, c.flags);
  std::string out;
  // For every case the return value is just the flags the entry was added with.
  EXPECT_EQ(ReportEntryText(entry, Words(), out), c.flags);
  EXPECT_EQ(out, c.expected);
}

// Worked cases: an infected file with no name still keeps the space after "INF"; an archive gets
// "ARCH" and no detail; "AUTO" comes after the detail, so an empty detail gives two spaces; a
// failed clean prints "FAILED" and not "CLEANED"; a summary line drops its detail; a not-scanned
// line shows its whole reason.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportEntryTextTest,
    ::testing::Values(
        TextCase{"Empty", "", "", 0, ""},
        TextCase{"InfectedFile", "/a.com", "Eicar", rfInfectedFile | EngineColumn, "/a.com INF Eicar"},
        TextCase{"InfectedFileWithoutName", "/a.com", "", rfInfectedFile | EngineColumn, "/a.com INF "},
        TextCase{"InfectedArchive", "/z.zip", "", rfInfectedArchive | EngineColumn, "/z.zip ARCH"},
        TextCase{"InfectedMember", "X.COM", "V", rfInfectedMember | EngineColumn, "X.COM INF V"},
        TextCase{"InfectedSystemArea", "Boot Sector ", "B", rfInfectedSystemArea | EngineColumn, "Boot Sector  INF B"},
        TextCase{"AutomaticMacros", "/d.doc", "", rfAutoMacro | rfInfectedFile | EngineColumn, "/d.doc INF  AUTO"},
        TextCase{"MacroVirus", "/d.doc", "M", rfMacroVirus | rfInfectedFile | EngineColumn, "/d.doc INF M"},
        TextCase{"CleanFailedWinsOverCleaned", "/a", "V", rfInfectedFile | rfCleanFailed | rfCleaned, "/a INF V FAILED"},
        TextCase{"Cleaned", "/a", "V", rfInfectedFile | rfCleaned, "/a INF V CLEANED"},
        TextCase{"CopiedMovedDeleted", "/a", "V", rfInfectedFile | rfCopied | rfMoved | rfDeleted,
                 "/a INF V COPIED MOVED DELETED"},
        TextCase{"SummaryLineLeavesItsDetail", "Files", "12", rfDetailColumn | SummaryColumn, "Files"},
        // The reason is the whole phrase, in the user's language already.
        TextCase{"NotScannedShowsItsReason", "/z.zip-->a.com", "not scanned: it is encrypted",
                 rfNotScanned | EngineColumn, "/z.zip-->a.com not scanned: it is encrypted"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// The path a copy or a move got follows its status word; a failed action
// says so last.
TEST(ReportEntryTextActionTest, TargetAndFailureFollowTheStatusWords) {
  // Entries are built by hand here because ActionTarget and ActionFailed are not parameters of
  // AddReportEntry.
  const struct {
    std::uint32_t flags;
    std::optional<std::string> target;
    bool failed;
    const char* expected;
  } cases[] = {
      {rfInfectedFile | rfCopied, "/q/a.com.001", false, "/a.com INF V COPIED TO /q/a.com.001"},
      {rfInfectedFile | rfMoved, "/q/a.com", false, "/a.com INF V MOVED TO /q/a.com"},
      {rfInfectedFile | rfCopied, "/q/a.com", true, "/a.com INF V COPIED TO /q/a.com ACTION FAILED"},
      {rfInfectedFile, std::nullopt, true, "/a.com INF V ACTION FAILED"},
  };
  // The target follows "TO" after the copy or move word, and "ACTION FAILED" comes last even when
  // there is no target.
  for (const auto& c : cases) {
    ReportEntry entry;
    entry.Text = "/a.com";
    entry.Detail = "V";
    entry.Flags = c.flags;
    entry.ActionTarget = c.target;
    entry.ActionFailed = c.failed;
    std::string out;
    ReportEntryText(entry, Words(), out);
    EXPECT_EQ(out, c.expected);
  }
}

TEST(ReportListTest, EmptyTextsAreStoredAsNone) {
  ReportList list;
  const ReportEntry& entry = list.AddReportEntry("", "", 0);
  EXPECT_FALSE(entry.Text.has_value());
  EXPECT_FALSE(entry.Detail.has_value());
}

TEST(ReportListTest, VisibilityListenerAndClear) {
  ReportList list;
  std::vector<std::size_t> added;
  // The listener receives the index of each new entry: 0, then 1.
  list.SetEntryAdded([&](std::size_t i) { added.push_back(i); });
  // Not visible while empty; visible once the first entry is added; not visible again after
  // ClearReport.
  EXPECT_FALSE(list.ReportVisible());
  list.AddReportEntry("a", "", 0);
  list.AddReportEntry("b", "", 0);
  EXPECT_TRUE(list.ReportVisible());
  EXPECT_EQ(added, (std::vector<std::size_t>{0, 1}));
  list.ClearReport();
  EXPECT_FALSE(list.ReportVisible());
  EXPECT_EQ(list.size(), 0u);
  // Asking past the end gives nullptr rather than throwing.
  EXPECT_EQ(list.at(0), nullptr);
}

TEST(ReportListTest, PictureOnlyWithAStrip) {
  ReportList list;
  ReportEntry& plain = list.AddReportEntry("a", "", 0);
  // With ReportStrip::None no picture is attached, whatever numbers are passed; with a strip,
  // Frame comes from the third argument and TextLeft from the fifth.
  ReportList::AttachReportPicture(plain, ReportStrip::None, 1, 4, 122);
  EXPECT_FALSE(plain.Picture.has_value());
  ReportEntry& header = list.AddReportEntry("b", "", 0);
  ReportList::AttachReportPicture(header, ReportStrip::HeaderStrip, 3, 4, 122);
  ASSERT_TRUE(header.Picture.has_value());
  EXPECT_EQ(header.Picture->Frame, 3);
  EXPECT_EQ(header.Picture->TextLeft, 122);
}

TEST(ReportListTest, EntriesStayPutWhileTheListGrows) {
  ReportList list;
  ReportEntry& first = list.AddReportEntry("first", "", 0);
  // The reference from the first add must still read "first" after 5000 more adds, so the list
  // must not move its entries when it grows.
  for (int i = 0; i < 5000; ++i) list.AddReportEntry("x", "", 0);
  EXPECT_EQ(first.TextOrEmpty(), "first");
}

}  // namespace
}  // namespace kv
