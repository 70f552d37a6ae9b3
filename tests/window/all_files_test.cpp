// The Options menu's "check all files": off at first, saved with the settings
// when the window closes and read again at the next start, and carried into
// the options of every run.

#include <QAction>
#include <QPushButton>
#include <gtest/gtest.h>

#include "platform/profile/profile_file.h"
#include "tests/window/window_test_support.h"

namespace kv::test {
namespace {

using AllFilesTest = WindowTest;

TEST_F(AllFilesTest, TheItemIsSavedAndRestoredAndEachRunTakesIt) {
  WriteResourceList({folder.MakeFolder("empty")});
  TMain& window = Window();
  auto* item = Find<QAction>("ControllaTuttiFile1");
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->isCheckable());
  EXPECT_FALSE(item->isChecked());

  Find<QPushButton>("SpeedButton1")->click();
  EXPECT_FALSE(window.Options().AllFiles);
  item->trigger();  // on
  Find<QPushButton>("SpeedButton1")->click();
  EXPECT_TRUE(window.Options().AllFiles);

  ASSERT_TRUE(window.close());
  EXPECT_TRUE(ProfileFile(folder.SettingsFile()).ReadBool("AllFiles", "Active", false));
  window_.reset();

  TMain& again = Window();
  EXPECT_TRUE(Find<QAction>("ControllaTuttiFile1")->isChecked());
  Find<QAction>("ControllaTuttiFile1")->trigger();  // off
  Find<QPushButton>("SpeedButton1")->click();
  EXPECT_FALSE(again.Options().AllFiles);
  ASSERT_TRUE(again.close());
  EXPECT_FALSE(ProfileFile(folder.SettingsFile()).ReadBool("AllFiles", "Active", true));
}

}  // namespace
}  // namespace kv::test
