// The package script reader: what it takes from a script, and the scripts it
// refuses before anything is installed.
#include <gtest/gtest.h>

#include "setup/script/package_script.h"

namespace kv {
namespace {

// The test expects archive and target line pairs, each optionally preceded by a "#" prompt line,
// then "-", a group line and "file,title" item lines, with everything after a second "-" ignored.
TEST(PackageScript, ReadsFilesPromptsGroupAndItems) {
  // The lines end in CRLF, and the prompt line comes before the second pair, so it is expected on
  // b.zip's entry and not on a.zip's.
  const PackageScriptRead read = ParsePackageScript(
      "a.zip\r\nkarvelon\r\n#Insert DISK2\r\nb.zip\r\nlangua.ge\r\n-\r\nKarvelon\r\n"
      "karvelon,Karvelon antivirus\r\nkvlog,Log, reports and more\r\n-\r\nignored after the end\r\n");
  ASSERT_EQ(read.Result, PackageScriptRead::Outcome::Read) << read.Problem;
  const PackageScript& script = read.Script;
  ASSERT_EQ(script.Files.size(), 2u);
  EXPECT_FALSE(script.Files[0].Prompt);
  EXPECT_EQ(script.Files[0].Archive, "a.zip");
  EXPECT_EQ(script.Files[0].Target, "karvelon");
  EXPECT_EQ(script.Files[1].Prompt, "#Insert DISK2");
  // PromptText is expected to drop only the leading '#' and keep the space after it.
  EXPECT_EQ(PromptText(*script.Files[1].Prompt), " Insert DISK2");
  EXPECT_EQ(script.Group, "Karvelon");
  ASSERT_EQ(script.Items.size(), 2u);
  EXPECT_EQ(script.Items[1].FileName, "kvlog");
  EXPECT_EQ(script.Items[1].Title, "Log, reports and more");  // everything after the first comma
  // All 11 lines are counted, including the one after the closing dash, so Lines keeps the whole
  // script even where parsing stopped.
  EXPECT_EQ(script.Lines.size(), 11u);
}

TEST(PackageScript, ItemsRunToTheEndWithoutDash) {
  // There is no closing dash and no final line break, yet the last item "two,Two" is still
  // expected.
  const PackageScriptRead read = ParsePackageScript("a.zip\nx\n-\nGroup\none,One\ntwo,Two");
  ASSERT_EQ(read.Result, PackageScriptRead::Outcome::Read) << read.Problem;
  ASSERT_EQ(read.Script.Items.size(), 2u);
  EXPECT_EQ(read.Script.Items[1].Title, "Two");
}

TEST(PackageScript, PromptBeforeTheEndIsKept) {
  // A prompt directly before the dash has no file after it, so it is expected in PromptBeforeEnd;
  // the input ends after the group line, so there are no items.
  const PackageScriptRead read = ParsePackageScript("a.zip\nx\n#Last disk\n-\nGroup\n");
  ASSERT_EQ(read.Result, PackageScriptRead::Outcome::Read) << read.Problem;
  EXPECT_EQ(read.Script.PromptBeforeEnd, "#Last disk");
  EXPECT_TRUE(read.Script.Items.empty());
}

TEST(PackageScript, AnsiTextBecomesUtf8) {
  // With no files, the script starts at the dash. The single high byte in the title is expected to
  // come out as the two-byte UTF-8 sequence shown.
  const PackageScriptRead read = ParsePackageScript("-\nSicurezza\nkarvelon,Antivirus \xE8 qui\n");
  ASSERT_EQ(read.Result, PackageScriptRead::Outcome::Read) << read.Problem;
  EXPECT_EQ(read.Script.Items[0].Title, "Antivirus \xC3\xA8 qui");
}

struct RefusedScript {
  const char* name;
  const char* text;
  const char* problem;  // a part of the message
};

class RefusedScripts : public testing::TestWithParam<RefusedScript> {};

// Only a part of the message has to match, so the text around it may change without breaking these
// cases.
TEST_P(RefusedScripts, AreMalformed) {
  const PackageScriptRead read = ParsePackageScript(GetParam().text);
  EXPECT_EQ(read.Result, PackageScriptRead::Outcome::Malformed);
  EXPECT_NE(read.Problem.find(GetParam().problem), std::string::npos) << read.Problem;
}

// Targets and item file names are refused unless they are a plain name: a slash, an absolute path,
// "..", a leading "..", an empty name or a tab all fail. The name generator uses each case's
// `name` as the test name, so names must stay unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    PackageScript, RefusedScripts,
    testing::Values(
        RefusedScript{"Empty", "", "before the group line"},
        RefusedScript{"EndsBeforeTarget", "a.zip\nx\nb.zip\n", "before the target line of \"b.zip\""},
        RefusedScript{"EndsAfterPrompt", "a.zip\nx\n#Disk 2\n", "after the prompt line"},
        RefusedScript{"EndsBeforeGroupWithoutDash", "a.zip\nx\n", "before the group line"},
        RefusedScript{"EndsBeforeGroupAfterDash", "a.zip\nx\n-\n", "before the group line"},
        RefusedScript{"TargetWithSlash", "a.zip\nbin/x\n-\nG\n", "\"bin/x\" is not a plain file name"},
        RefusedScript{"AbsoluteTarget", "a.zip\n/etc/passwd\n-\nG\n", "not a plain file name"},
        RefusedScript{"TargetDotDot", "a.zip\n..\n-\nG\n", "not a plain file name"},
        RefusedScript{"TargetWithDotDot", "a.zip\n..x\n-\nG\n", "not a plain file name"},
        RefusedScript{"EmptyTarget", "a.zip\n\n-\nG\n", "not a plain file name"},
        RefusedScript{"TargetWithTab", "a.zip\na\tb\n-\nG\n", "not a plain file name"},
        RefusedScript{"EmptyGroup", "a.zip\nx\n-\n\nkarvelon,K\n", "group line is empty"},
        RefusedScript{"ItemWithoutComma", "-\nG\nkarvelon\n", "has no comma"},
        RefusedScript{"ItemOutsideDestination", "-\nG\n../../bin/sh,Shell\n", "not a plain file name"}),
    [](const testing::TestParamInfo<RefusedScript>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kv
