/*
 * Checks ParseResidentSettings against fixed texts. User and program lookups go through two fakes,
 * so results do not depend on the machine. The tests cover every key being read, defaults for
 * missing parts, refusal of malformed values with the key named, and IsUnder matching whole path
 * components.
 */
#include <gtest/gtest.h>

#include "resident/settings/resident_settings.h"

namespace kv {
namespace {

// Only "backup" resolves, to uid 34; any other name fails, which is what makes "nobody-here"
// malformed below.
std::optional<uid_t> FakeUser(const std::string& name) {
  if (name == "backup") return 34;
  return std::nullopt;
}

// Resolves one path to a different one, so the test can tell that the resolved path is what gets
// stored, not the text written.
std::optional<std::string> FakeProgram(const std::string& path) {
  if (path == "/usr/bin/rsync-link") return "/usr/bin/rsync";
  return std::nullopt;
}

ResidentSettingsResult Parse(const std::string& text) {
  return ParseResidentSettings(text, {FakeUser, FakeProgram});
}

// The expectations show the normalising: " : " splits Include and "/srv/" loses its slash, while
// ProgramFolder gains one. ExcludeUsers mixes a looked-up name (34) with a numeric uid.
TEST(ResidentSettings, EveryKeyIsRead) {
  const ResidentSettingsResult read = Parse(
      "[Resident]\nInclude=/home : /srv/\nExclude=/home/build\nProgramFolder=/opt/kv\nTimeBudget=250\n"
      "FailMode=closed\nScanOnCloseWrite=0\nThreads=3\nAllFiles=1\nExcludeUsers=backup:1001\n"
      "ExcludePrograms=/usr/bin/rsync-link\n");
  ASSERT_TRUE(read.Settings) << read.Problem;
  const ResidentSettings& s = *read.Settings;
  EXPECT_EQ(s.Include, (std::vector<std::string>{"/home", "/srv"}));
  EXPECT_EQ(s.Exclude, (std::vector<std::string>{"/home/build"}));
  EXPECT_EQ(s.ProgramFolder, "/opt/kv/");
  EXPECT_EQ(s.TimeBudget, std::chrono::milliseconds(250));
  EXPECT_TRUE(s.FailClosed);
  EXPECT_FALSE(s.ScanOnCloseWrite);
  EXPECT_EQ(s.Threads, 3u);
  EXPECT_TRUE(s.AllFiles);
  EXPECT_EQ(s.ExcludeUsers, (std::vector<uid_t>{34, 1001}));
  EXPECT_EQ(s.ExcludePrograms, (std::vector<std::string>{"/usr/bin/rsync"}));
}

TEST(ResidentSettings, MissingSectionOrKeysGiveTheDefaults) {
  // An empty text, a text with only another section, and a section holding only a comment must all
  // compare equal to the default-constructed settings.
  for (const char* text : {"", "[Other]\nThreads=9\n", "[Resident]\n; nothing\n"}) {
    const ResidentSettingsResult read = Parse(text);
    ASSERT_TRUE(read.Settings) << text;
    EXPECT_EQ(*read.Settings, ResidentSettings{}) << text;
  }
}

struct Malformed {
  const char* line;
  const char* key;  // named in the problem
};

class ResidentSettingsMalformed : public testing::TestWithParam<Malformed> {};

TEST_P(ResidentSettingsMalformed, TheFileIsRefusedWithTheKeyNamed) {
  // Each value stands alone under the section header, so any refusal can come only from that one
  // line.
  const ResidentSettingsResult read = Parse(std::string("[Resident]\n") + GetParam().line + "\n");
  EXPECT_FALSE(read.Settings);
  EXPECT_NE(read.Problem.find(GetParam().key), std::string::npos) << read.Problem;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResidentSettingsMalformed,
    testing::Values(Malformed{"TimeBudget=0", "TimeBudget"}, Malformed{"TimeBudget=5s", "TimeBudget"},
                    Malformed{"TimeBudget=99999999999999999999", "TimeBudget"},
                    Malformed{"FailMode=maybe", "FailMode"}, Malformed{"ScanOnCloseWrite=2", "ScanOnCloseWrite"},
                    Malformed{"Threads=0", "Threads"}, Malformed{"Threads=-1", "Threads"},
                    Malformed{"AllFiles=yes", "AllFiles"}, Malformed{"Include=home", "Include"},
                    Malformed{"Exclude=/a/../b", "Exclude"}, Malformed{"ExcludeUsers=nobody-here", "ExcludeUsers"},
                    // A program is a path resolved once, never a name to match as a prefix.
                    Malformed{"ExcludePrograms=rsync", "ExcludePrograms"},
                    Malformed{"ExcludePrograms=/no/such/program", "ExcludePrograms"},
                    Malformed{"ProgramFolder=relative/", "ProgramFolder"}));

TEST(ResidentSettings, ANulByteRefusesTheFile) {
  // The length argument keeps the NUL byte inside the text; a string built from the literal alone
  // would end just before it.
  EXPECT_FALSE(Parse(std::string("[Resident]\nThreads=2\0\n", 21)).Settings);
}

TEST(ResidentSettings, IsUnderGoesByWholeComponents) {
  // A prefix counts only when it ends at a separator: "/home/ab/x" is not under "/home/a", a path
  // is under itself, and every path is under "/".
  EXPECT_TRUE(IsUnder("/home/a/x", "/home/a"));
  EXPECT_TRUE(IsUnder("/home/a", "/home/a"));
  EXPECT_FALSE(IsUnder("/home/ab/x", "/home/a"));
  EXPECT_TRUE(IsUnder("/anything", "/"));
}

}  // namespace
}  // namespace kv
