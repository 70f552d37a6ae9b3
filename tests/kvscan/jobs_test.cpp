// kvscan -j: the report is the same, byte for byte, whether one thread scans
// or several; Ctrl-C ends a scan in order.

#include <unistd.h>

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/driver/fixtures/scan_fixtures.h"
#include "tests/driver/fixtures/scan_trees.h"
#include "tests/kvscan/kvscan_process.h"
#include "tests/zip/writer/zip_bomb.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using test::ScratchFolder;

// The header's clock line is the only one that may differ between two runs.
std::string WithoutClock(std::string report) {
  const std::size_t dateLine = report.find("Date of check: ");
  if (dateLine == std::string::npos) return report;
  return report.erase(dateLine, report.find('\n', dateLine) - dateLine);
}

TEST(KvscanJobsTest, OneThreadAndFourGiveTheSameReportLogAndStatus) {
  for (const test::ScanTree& tree : test::ScanTrees()) {
    SCOPED_TRACE(tree.Name);
    ScratchFolder home;
    ScratchFolder folder;
    tree.Build(folder);
    std::string reports[2], logs[2], errors[2];
    int exits[2] = {};
    const char* const jobs[2] = {"1", "4"};
    for (int run = 0; run < 2; ++run) {
      const std::string log = home / ("log" + std::string(jobs[run]));
      const test::KvscanResult result =
          test::RunKvscan({"-l", "2", "-j", jobs[run], "--log", log, folder.Folder()}, home.Path().string());
      // What was not scanned (damaged archives in some trees) is said in walk order.
      errors[run] = result.err;
      reports[run] = WithoutClock(result.out);
      logs[run] = WithoutClock(test::ReadFile(log));
      exits[run] = result.exitCode;
    }
    EXPECT_EQ(exits[0], 1);  // every tree holds findings
    EXPECT_EQ(exits[1], exits[0]);
    EXPECT_EQ(reports[1], reports[0]);
    EXPECT_EQ(errors[1], errors[0]);
    EXPECT_EQ(logs[1], logs[0]);
  }
}

// Waits until the scan has a temporary copy in `folder`, so the interruption
// comes while there is one to remove.
// A copy of a member, in kvscan's own folder below `folder`.
bool HoldsAFile(const fs::path& folder) {
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (it->is_regular_file(error)) return true;
  }
  return false;
}

bool AwaitTemporaryFile(const fs::path& folder) {
  for (int i = 0; i < 600; ++i) {
    if (HoldsAFile(folder)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

TEST(KvscanJobsTest, InterruptedScanRemovesItsCopiesAndPrintsTheReportSoFar) {
  ScratchFolder tree;
  // First a finding, then archive bombs whose scans take far longer than
  // the test waits.
  const std::string eicar = tree.Write("eicar.com", test::EicarText());
  const test::Bytes bomb = test::NestedZipBomb();
  for (int i = 0; i < 4; ++i) tree.Write("bombs/42-" + std::to_string(i) + ".zip", bomb);

  for (const std::string jobs : {"1", "4"}) {
    SCOPED_TRACE("-j " + jobs);
    ScratchFolder home;
    ScratchFolder temp;
    test::KvscanProcess kvscan({{"-l", "2", "-j", jobs, eicar, tree.Folder() + "bombs"},
                                home.Path().string(),
                                {},
                                {},
                                {"TMPDIR=" + temp.Path().string()}});
    ASSERT_TRUE(AwaitTemporaryFile(temp.Path()));
    kvscan.Signal(SIGINT);
    const test::KvscanResult result = kvscan.Wait();

    EXPECT_EQ(result.exitCode, 130) << result.err;
    // Its own folder went with its copies; the user's folder stays for the next.
    const std::string own = "karvelon-" + std::to_string(::getuid());
    EXPECT_EQ(temp.Listing(), own + " ");
    EXPECT_TRUE(fs::is_empty(temp / own));
    const std::vector<std::string> lines = result.Lines();
    const auto has = [&lines](const std::string& line) {
      return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(has(eicar + " infected by EICAR test file"));
    EXPECT_TRUE(has("Checking " + tree.Folder() + "bombs/"));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "Total viruses: 1");  // the run still ends with its totals
  }
}

}  // namespace
}  // namespace kv
