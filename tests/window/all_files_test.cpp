// The Options menu's "check all files": off at first, saved with the settings
// when the window closes and read again at the next start, and carried into
// the options of every run.

#include <QAction>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/profile/profile_file.h"
#include "tests/window/window_test_support.h"

namespace kv::test {
namespace {

using AllFilesTest = WindowTest;

TEST_F(AllFilesTest, TheItemIsSavedAndRestoredAndEachRunTakesIt) {
  // The resource list holds only an empty folder, so each click of the start button runs a scan
  // that finds nothing, and the test looks only at the options that run was given.
  WriteResourceList({folder.MakeFolder("empty")});
  TMain& window = Window();
  // The item is found by its object name, and the assertion ends the test before a null pointer
  // could be used.
  auto* item = Find<QAction>("ControllaTuttiFile1");
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->isCheckable());
  EXPECT_FALSE(item->isChecked());

  // The options are read after a run, so this click before the item is triggered shows the
  // default, false, reaching a run.
  Find<QPushButton>("SpeedButton1")->click();
  EXPECT_FALSE(window.Options().AllFiles);
  item->trigger();  // on
  Find<QPushButton>("SpeedButton1")->click();
  EXPECT_TRUE(window.Options().AllFiles);

  ASSERT_TRUE(window.close());
  // The key is read with the opposite default, false, so a missing key fails the check just as a
  // wrong value would.
  EXPECT_TRUE(ProfileFile(folder.SettingsFile()).ReadBool("AllFiles", "Active", false));
  // Dropping the window makes the next Window() build a new one, which reads the saved settings
  // again from the start.
  window_.reset();

  TMain& again = Window();
  EXPECT_TRUE(Find<QAction>("ControllaTuttiFile1")->isChecked());
  // Turning it off in the second window shows that the saved value can go back to false as well as
  // being written once.
  Find<QAction>("ControllaTuttiFile1")->trigger();  // off
  Find<QPushButton>("SpeedButton1")->click();
  EXPECT_FALSE(again.Options().AllFiles);
  ASSERT_TRUE(again.close());
  EXPECT_FALSE(ProfileFile(folder.SettingsFile()).ReadBool("AllFiles", "Active", true));
}

TEST_F(AllFilesTest, WithTheItemOnAFileOfAnyNameIsScanned) {
  const std::string sample = folder.MakeFolder("sample");
  folder.Write("sample/readme.txt", EicarText());
  WriteResourceList({sample});
  dialogs.On("Question", [](QDialog&) { return int(QMessageBox::Cancel); });
  TMain& window = Window();
  // The rfind call at position 0 is a prefix test: the report line for the file starts with its
  // full path followed by a space.
  const auto reportsTheFile = [&] {
    const std::vector<std::string> lines = ReportLines();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.rfind(sample + "readme.txt ", 0) == 0; });
  };

  // With the item still off, the .txt file is passed over, so no infection is counted and no line
  // names it.
  Find<QPushButton>("SpeedButton1")->click();
  EXPECT_EQ(window.Runs().ScanTotals().InfectedFound, 0u);
  EXPECT_FALSE(reportsTheFile());

  Find<QAction>("ControllaTuttiFile1")->trigger();  // on
  Find<QPushButton>("SpeedButton1")->click();
  EXPECT_EQ(window.Runs().ScanTotals().InfectedFound, 1u);
  EXPECT_TRUE(reportsTheFile());
}

}  // namespace
}  // namespace kv::test
