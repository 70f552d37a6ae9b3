/*
 * Tests writing a ReportList to a log file and reading one back. CreateLog replaces the whole
 * file, AppendLog adds to its end or creates it, LogLineText gives the text of one entry's line,
 * and ReadLogLines splits a file into lines. Each write returns a WriteStatus that carries an
 * errc, the path and a message, and a failed write must leave an old log untouched. Every test
 * works inside its own scratch folder.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>

#include "report/log_file.h"
#include "tests/support/files/scratch_folder.h"

namespace kv {
namespace {

using namespace ReportFlags;
namespace fs = std::filesystem;

// Ten short status words in the order StatusWords takes them, kept short so the expected lines
// stay readable.
StatusWords Words() { return {"ARCH", "AUTO", "INF", "C", "M", "CL", "CF", "DEL", "TO", "FAIL"}; }

class LogFileTest : public ::testing::Test {
 protected:
  // A mix of entry kinds: an empty entry, a header line, two infected files (one also deleted) and
  // two summary lines with a detail column, one of them with an empty detail.
  ReportList SampleReport() {
    ReportList list;
    list.AddReportEntry("", "", 0);
    list.AddReportEntry("Resource /home", "", 0);
    list.AddReportEntry("/home/a.com", "Eicar", rfInfectedFile | EngineColumn);
    list.AddReportEntry("Files", "12", rfDetailColumn | SummaryColumn);
    list.AddReportEntry("Label", "", rfDetailColumn | SummaryColumn);
    list.AddReportEntry("/home/b.com", "V", rfInfectedFile | rfDeleted | EngineColumn);
    return list;
  }

  test::ScratchFolder scratch_{"kvlog"};
  const fs::path& dir_ = scratch_.Path();
};

TEST_F(LogFileTest, LineShapes) {
  ASSERT_TRUE(CreateLog((dir_ / "r.log").string(), SampleReport(), Words()).Ok());
  // Every entry becomes one line ended by "\r\n". The empty entry gives a bare "\r\n", the empty
  // detail keeps its space in "Label ", and the deleted file gets "DEL" after its virus name.
  EXPECT_EQ(test::ReadFile(dir_ / "r.log"),
            "\r\n"
            "Resource /home\r\n"
            "/home/a.com INF Eicar\r\n"
            "Files 12\r\n"
            "Label \r\n"
            "/home/b.com INF V DEL\r\n");
}

TEST_F(LogFileTest, NamesCannotBreakLinesOrReachTheTerminal) {
  ReportList list;
  list.AddReportEntry("evil\r\nFAKE LINE\x1b[2J.com", "V\n", rfInfectedMember | EngineColumn);
  EXPECT_EQ(LogLineText(*list.at(0), Words()), "evil??FAKE LINE?[2J.com INF V?");
}

TEST_F(LogFileTest, CreateReplacesAndEmptyReportLeavesEmptyFile) {
  const std::string log = (dir_ / "r.log").string();
  test::WriteFile(log, "old content that is longer than the new one");
  ReportList empty;
  EXPECT_TRUE(CreateLog(log, empty, Words()).Ok());
  // The longer old content is fully gone, and an empty list gives a file of zero bytes rather than
  // a lone line end.
  EXPECT_EQ(test::ReadFile(log), "");
}

TEST_F(LogFileTest, CreateInMissingFolderFails) {
  const std::string log = (dir_ / "missing" / "r.log").string();
  const WriteStatus status = CreateLog(log, SampleReport(), Words());
  EXPECT_EQ(status.Error, std::errc::no_such_file_or_directory);
  EXPECT_EQ(status.Path, log);
  // Message() joins the path and the system's error text with ": ".
  EXPECT_EQ(status.Message(), log + ": No such file or directory");
}

TEST_F(LogFileTest, CreateThatRunsOutOfSpaceKeepsTheOldLog) {
  const std::string log = (dir_ / "r.log").string();
  test::WriteFile(log, "previous log\r\n");
  ReportList big;
  // Two hundred lines of about forty bytes each, far past the 512-byte limit set below.
  for (int i = 0; i < 200; ++i) big.AddReportEntry("/some/long/path/to/a/file.exe", "Virus", rfInfectedFile | 1);

  // A file-size limit makes every write past 512 bytes fail, like a full disk.
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the test
  // process.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit = old;
  limit.rlim_cur = 512;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  const WriteStatus result = CreateLog(log, big, Words());
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(result.Error, std::errc::file_too_large);
  EXPECT_EQ(test::ReadFile(log), "previous log\r\n");
  // Besides the old content surviving, the folder holds exactly one file, so nothing written on
  // the way is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(LogFileTest, AppendFollowsWithoutSeparatorAndCreatesWhenMissing) {
  const std::string log = (dir_ / "r.log").string();
  ReportList first;
  first.AddReportEntry("one", "", 0);
  ReportList second;
  second.AddReportEntry("two", "", 0);
  ASSERT_TRUE(AppendLog(log, first, Words()).Ok());
  ASSERT_TRUE(AppendLog(log, second, Words()).Ok());
  // The first append creates the file, and the second follows it directly with no blank line
  // between.
  EXPECT_EQ(test::ReadFile(log), "one\r\ntwo\r\n");
}

TEST_F(LogFileTest, AppendFailuresAreReported) {
  const std::string missing = (dir_ / "missing" / "r.log").string();
  const WriteStatus noFolder = AppendLog(missing, SampleReport(), Words());
  EXPECT_EQ(noFolder.Error, std::errc::no_such_file_or_directory);
  EXPECT_EQ(noFolder.Path, missing);
  // Every write to /dev/full fails with ENOSPC, which AppendLog reports together with the path.
  const WriteStatus full = AppendLog("/dev/full", SampleReport(), Words());
  EXPECT_EQ(full.Error, std::errc::no_space_on_device);
  EXPECT_EQ(full.Path, "/dev/full");
}

TEST_F(LogFileTest, ReadBackGivesOneLinePerEntryWhateverTheLineEnds) {
  const std::string log = (dir_ / "r.log").string();
  ASSERT_TRUE(CreateLog(log, SampleReport(), Words()).Ok());
  // The six sample entries read back as six lines, the empty entry included.
  EXPECT_EQ(ReadLogLines(log).Lines.size(), SampleReport().size());

  test::WriteFile(dir_ / "mixed.log", "a\r\nb\rc\n\nd");
  EXPECT_EQ(ReadLogLines((dir_ / "mixed.log").string()).Lines,
            (std::vector<std::string>{"a", "b", "c", "", "d"}));
  EXPECT_EQ(ReadLogLines((dir_ / "none.log").string()).Error, std::errc::no_such_file_or_directory);
  EXPECT_EQ(ReadLogLines(dir_.string()).Error, std::errc::is_a_directory);
  ASSERT_EQ(::mkfifo((dir_ / "fifo.log").c_str(), 0600), 0);
  // A directory and a FIFO are refused with an error instead of being read as lines.
  EXPECT_EQ(ReadLogLines((dir_ / "fifo.log").string()).Error, std::errc::invalid_argument);
}

TEST_F(LogFileTest, ReplacingKeepsThePermissionsOfTheOldLog) {
  const std::string log = (dir_ / "r.log").string();
  test::WriteFile(log, "x");
  fs::permissions(log, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(CreateLog(log, SampleReport(), Words()).Ok());
  // The old log's mode 0640 survives the replacement; a freshly created file would not be expected
  // to get it.
  EXPECT_EQ(fs::status(log).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

}  // namespace
}  // namespace kv
