// The window's scan opens the containers besides ZIP as kvscan does: a
// finding inside a compressed tar is reported under the archive, and a
// container cut short within its first blocks is named in the report (in the
// report's language), not passed for clean.

#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/archive/archive_test_support.h"
#include "tests/window/window_test_support.h"

namespace kv::test {
namespace {

using ContainersTest = WindowTest;

TEST_F(ContainersTest, AFindingInATarballAndADamagedOneAreInTheReport) {
  if (!HaveTool("tar")) GTEST_SKIP() << "tar is not installed";
  const std::string sample = folder.MakeFolder("sample");
  folder.Write("sample/m/eicar.com", EicarText());
  folder.Write("sample/m/notes.com", std::string(200000, 'n'));
  ASSERT_TRUE(RunTool(sample, {"tar", "-czf", "found.tar.gz", "-C", "m", "eicar.com"}));
  ASSERT_TRUE(RunTool(sample, {"tar", "-czf", "cut.tgz", "-C", "m", "notes.com"}));
  std::filesystem::resize_file(sample + "cut.tgz", std::filesystem::file_size(sample + "cut.tgz") / 2);
  std::filesystem::remove_all(sample + "m");
  WriteResourceList({sample});
  dialogs.On("Question", [](QDialog&) { return int(QMessageBox::Cancel); });
  TMain& window = Window();

  Find<QPushButton>("SpeedButton1")->click();
  EXPECT_EQ(window.Runs().ScanTotals().InfectedFound, 1u);
  EXPECT_EQ(window.Runs().ScanTotals().ArchivesOpened, 1u);
  const std::vector<std::string> lines = ReportLines();
  const auto has = [&](const std::string& start) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.rfind(start, 0) == 0; });
  };
  EXPECT_TRUE(has(sample + "found.tar.gz ")) << ::testing::PrintToString(lines);
  EXPECT_TRUE(has("eicar.com ")) << ::testing::PrintToString(lines);
  EXPECT_TRUE(has(sample + "cut.tgz non controllato fino alla fine: l'archivio")) << ::testing::PrintToString(lines);
}

}  // namespace
}  // namespace kv::test
