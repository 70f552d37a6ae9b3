// Menu entries: the quoting of command lines and the files of a group, each
// accepted by desktop-file-validate.
#include <gtest/gtest.h>

#include "platform/menuentries/desktop_entry.h"
#include "platform/menuentries/menu_group.h"
#include "tests/setup/setup_test_support.h"

namespace kv {
namespace {

// name becomes the test name; program is the one argument; exec is the expected Exec value as
// written in the file.
struct ExecCase {
  const char* name;
  const char* program;
  const char* exec;
};

class ExecQuoting : public testing::TestWithParam<ExecCase> {};

TEST_P(ExecQuoting, QuotesEveryArgumentAndEscapesTwice) {
  EXPECT_EQ(ExecValue({GetParam().program}), GetParam().exec);
}

// Each argument is double-quoted. Quote, dollar, backtick and backslash get a backslash that is
// escaped again: " becomes \\" and one backslash becomes four. % becomes %%.
INSTANTIATE_TEST_SUITE_P(
    DesktopEntry, ExecQuoting,
    testing::Values(ExecCase{"Plain", "/opt/karvelon/karvelon", "\"/opt/karvelon/karvelon\""},
                    ExecCase{"Blank", "/home/a b/karvelon", "\"/home/a b/karvelon\""},
                    ExecCase{"Quotes", "/x/\"q\"/p", "\"/x/\\\\\"q\\\\\"/p\""},
                    ExecCase{"DollarAndBacktick", "/x/$HOME/`id`", "\"/x/\\\\$HOME/\\\\`id\\\\`\""},
                    ExecCase{"Percent", "/x/100%/p", "\"/x/100%%/p\""},
                    ExecCase{"Backslash", "/x/back\\slash", "\"/x/back\\\\\\\\slash\""}),
    [](const testing::TestParamInfo<ExecCase>& info) { return std::string(info.param.name); });

TEST(DesktopEntry, ValuesAndSlugs) {
  // A leading blank becomes \s, a backslash \\, a newline \n.
  EXPECT_EQ(EscapeDesktopValue(" lead\\and\nbreak"), "\\slead\\\\and\\nbreak");
  // Lower case, each run of other characters one dash, none at the ends; a title with no letters
  // or digits becomes "entry".
  EXPECT_EQ(DesktopSlug("Karvelon antivirus, 32bit!"), "karvelon-antivirus-32bit");
  EXPECT_EQ(DesktopSlug("***"), "entry");
}

TEST(DesktopEntry, LocationsFollowTheXdgVariables) {
  // Arguments: data home, config home, home. The relative config value is ignored, so both folders
  // fall back below /home/ann/.
  const auto defaults = MenuLocationsFor(nullptr, "relative", "/home/ann/");
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->Applications, "/home/ann/.local/share/applications/");
  EXPECT_EQ(defaults->DesktopDirectories, "/home/ann/.local/share/desktop-directories/");
  EXPECT_EQ(defaults->MergedMenus, "/home/ann/.config/menus/applications-merged/");
  // Set XDG variables are used as given; with none of the three, there are no locations.
  const auto xdg = MenuLocationsFor("/d", "/c", nullptr);
  ASSERT_TRUE(xdg);
  EXPECT_EQ(xdg->Applications, "/d/applications/");
  EXPECT_EQ(xdg->MergedMenus, "/c/menus/applications-merged/");
  EXPECT_FALSE(MenuLocationsFor(nullptr, nullptr, nullptr));
}

TEST(MenuGroup, WritesValidFilesForAwkwardNames) {
  test::ScratchFolder home;
  const std::string folder = home.MakeFolder("Kar velon \"x\" $y 100% \\z");
  // Blanks, quotes, $, % and a backslash in the folder, and & and <> in the group name, must all
  // give files desktop-file-validate accepts.
  MenuGroup group(*MenuLocationsFor(nullptr, nullptr, home.Folder().c_str()), "Karvelon & <friends>");
  ASSERT_TRUE(group.Create().Ok());
  ASSERT_TRUE(group.AddItem({"Karvelon antivirus", folder + "karvelon", folder, folder + "karvelon.png"}).Ok());
  // A second item with the same title gets its own, different desktop file.
  ASSERT_TRUE(group.AddItem({"Karvelon antivirus", folder + "kvlog", folder, ""}).Ok());  // same title: a second file
  ASSERT_EQ(group.DesktopFiles().size(), 2u);
  EXPECT_NE(group.DesktopFiles()[0], group.DesktopFiles()[1]);

  for (const std::string& file : {group.DesktopFiles()[0], group.DesktopFiles()[1], group.DirectoryFile()})
    EXPECT_EQ(test::DesktopFileProblems(file), "") << file << "\n" << test::ReadFile(file);

  const std::string menu = test::ReadFile(group.MenuFile());
  EXPECT_NE(menu.find("<Name>Applications</Name>"), std::string::npos);
  // The directory file is named "karvelon-" plus the slug of "Karvelon & <friends>".
  EXPECT_NE(menu.find("<Directory>karvelon-karvelon-friends.directory</Directory>"), std::string::npos) << menu;
  for (const std::string& file : group.DesktopFiles()) {
    const std::string id = file.substr(file.rfind('/') + 1);
    EXPECT_NE(menu.find("<Filename>" + id + "</Filename>"), std::string::npos) << menu;
  }
  EXPECT_NE(test::ReadFile(group.DirectoryFile()).find("Name=Karvelon & <friends>\n"), std::string::npos);
  // The picture's path is a plain value: a leading blank or a backslash is escaped, nothing else.
  EXPECT_NE(test::ReadFile(group.DesktopFiles()[0]).find("\nIcon=" + EscapeDesktopValue(folder) + "karvelon.png\n"),
            std::string::npos);
  // An item given an empty picture path gets no Icon key.
  EXPECT_EQ(test::ReadFile(group.DesktopFiles()[1]).find("Icon="), std::string::npos);
}

}  // namespace
}  // namespace kv
