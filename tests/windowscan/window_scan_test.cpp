// Scans from the window on several threads ("Options"/"Threads" in the
// settings file): the report is kvscan's, line for line, with one thread and
// with four, over trees of the kinds users scan; a Stop during such a scan
// ends it at once, removes the window's copies of archive members, and leaves
// a report that a one-thread scan of the same tree begins with.

#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/message_numbers.h"
#include "tests/driver/fixtures/scan_trees.h"
#include "tests/kvscan/kvscan_process.h"
#include "tests/window/window_test_support.h"
#include "tests/zip/writer/zip_writer.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

constexpr int kEnglish = 2;

class WindowScanTest : public WindowTest {
 protected:
  // A new window that scans `tree` with `threads` threads, in English.
  void MakeWindow(const std::string& tree, int threads) {
    window_.reset();
    fs::create_directories(fs::path(folder.SettingsFile()).parent_path());
    WriteFile(folder.SettingsFile(), "[Langue]\r\nSetup=" + std::to_string(kEnglish) + "\r\n[Options]\r\nThreads=" +
                                         std::to_string(threads) + "\r\n");
    WriteResourceList({tree});
    dialogs.On("Question", [](QDialog&) { return int(QMessageBox::Cancel); });
    Window();
  }

  // The report without the clock's line, which differs from run to run.
  std::vector<std::string> ReportWithoutClock() {
    std::vector<std::string> lines = ReportLines();
    std::erase_if(lines, [this](const std::string& line) { return line.starts_with(Text(msg::kReportCheckTime)); });
    return lines;
  }

  std::vector<std::string> Scan(const std::string& tree, int threads) {
    MakeWindow(tree, threads);
    Find<QPushButton>("SpeedButton1")->click();
    return ReportWithoutClock();
  }

  // What kvscan reports for `tree` with one thread (after a window was made:
  // the clock's line is known by the window's catalogue).
  std::vector<std::string> KvscanReport(const std::string& tree) {
    ScratchFolder home;
    KvscanResult result = RunKvscan({"-l", std::to_string(kEnglish), "-j", "1", tree}, home.Path().string());
    EXPECT_EQ(result.exitCode, 1) << result.err;  // every tree holds findings
    std::vector<std::string> lines = result.Lines();
    std::erase_if(lines, [this](const std::string& line) { return line.starts_with(Text(msg::kReportCheckTime)); });
    return lines;
  }
};

TEST_F(WindowScanTest, TheReportIsKvscansWithOneThreadAndWithFour) {
  for (const ScanTree& tree : ScanTrees()) {
    SCOPED_TRACE(tree.Name);
    ScratchFolder files;
    tree.Build(files);
    const std::vector<std::string> oneThread = Scan(files.Folder(), 1);
    const std::vector<std::string> fourThreads = Scan(files.Folder(), 4);
    const std::vector<std::string> kvscan = KvscanReport(files.Folder());
    EXPECT_EQ(oneThread, kvscan);
    EXPECT_EQ(fourThreads, kvscan);
  }
}

// Whether `folder` holds a file anywhere below it.
bool HoldsAFile(const fs::path& folder) {
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (it->is_regular_file(error)) return true;
  }
  return false;
}

// The lines of the entry's findings: between the empty lines after its title
// and before its counts.
std::vector<std::string> Findings(const std::vector<std::string>& report, const std::string& title) {
  auto start = std::find(report.begin(), report.end(), title);
  if (start == report.end()) return {};
  start = std::find_if(start + 1, report.end(), [](const std::string& line) { return !line.empty(); });
  return {start, std::find(start, report.end(), std::string())};
}

TEST_F(WindowScanTest, StopEndsAThreadedScanWithoutCopiesAndWithTheStartOfTheOneThreadReport) {
  // Archives holding an archive: each is scanned through a copy of its inner
  // archive in the window's temporary folder; the inner one's large member
  // keeps the copy there a while.
  ScratchFolder tree;
  const Bytes inner = ZipWriter()
                          .AddDeflated("eicar.com", ToBytes(EicarText()))
                          .AddDeflated("zeros.exe", Bytes(std::size_t{24} << 20, 0))
                          .Build();
  const Bytes outer = ZipWriter().AddStored("inner.zip", inner).Build();
  for (int i = 0; i < 12; ++i) tree.Write("archive" + std::to_string(i) + ".zip", outer);
  const std::vector<std::string> oneThread = Scan(tree.Folder(), 1);
  const std::string title = Text(msg::kReportChecking) + " " + tree.Folder();
  const std::vector<std::string> whole = Findings(oneThread, title);
  ASSERT_EQ(whole.size(), 12u * 3u);

  MakeWindow(tree.Folder(), 4);
  bool stopped = false;
  DuringScan([&] { return HoldsAFile(folder / "tmp"); },
             [&] {
               Find<QPushButton>("SpeedButton2")->click();
               stopped = true;
             });
  Find<QPushButton>("SpeedButton1")->click();

  ASSERT_TRUE(stopped);
  EXPECT_FALSE(HoldsAFile(folder / "tmp"));
  const std::vector<std::string> cut = Findings(ReportWithoutClock(), title);
  EXPECT_LT(cut.size(), whole.size());
  EXPECT_TRUE(std::equal(cut.begin(), cut.end(), whole.begin())) << cut.size() << " lines";
}

}  // namespace
}  // namespace kv::test
