// kvscan's actions on the infected files, run as a user runs them: after the
// report, one line per file in the window's words, failures on stderr and in
// the exit status.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/driver/fixtures/scan_fixtures.h"
#include "tests/kvscan/kvscan_process.h"

namespace kv {
namespace {

using test::EicarText;
using test::RunKvscan;
using Lines = std::vector<std::string>;

constexpr const char* kInfected = " infected by EICAR test file";

class KvscanActionTest : public ::testing::Test {
 protected:
  test::KvscanResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--language", "2", "-j", "1"});
    return RunKvscan(args, home_.Path().string());
  }

  // The lines after the report's last summary line (the report ends with a
  // blank line after "Viruses found: N").
  static Lines OutcomeLines(const test::KvscanResult& result) {
    const Lines lines = result.Lines();
    auto summary = std::find_if(lines.rbegin(), lines.rend(),
                                [](const std::string& line) { return line.starts_with("Viruses found:"); });
    if (summary == lines.rend()) return {};
    Lines outcome(summary.base() + 1, lines.end());  // the blank line after it is the report's
    std::sort(outcome.begin(), outcome.end());
    return outcome;
  }

  test::ScratchFolder home_;
  test::ScratchFolder tree_;
  test::ScratchFolder quarantine_;
};

TEST_F(KvscanActionTest, EachActionSaysWhatItDidToEachFile) {
  const struct {
    std::vector<std::string> options;
    const char* outcome;  // after "<path> infected by EICAR test file"
    const char* left;     // what is left of the file where it was
    const char* renamed;  // where the rename put it, when it did
  } cases[] = {
      {{"--copy-to", "Q"}, " copied to Q", "there", ""},
      {{"--move-to", "Q"}, " moved to Q", "gone", ""},
      {{"--delete"}, " deleted", "gone", ""},
      {{"--rename", "vir"}, "", "gone", "eicar.vir"},
      {{"--rename=.vir"}, "", "gone", "eicar.vir"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options.front());
    test::ScratchFolder tree;
    test::ScratchFolder quarantine;
    const std::string file = tree.Write("sub/eicar.com", EicarText());
    std::vector<std::string> args;
    for (const std::string& option : c.options) args.push_back(option == "Q" ? quarantine.Path().string() : option);
    args.push_back(tree.Folder());
    const test::KvscanResult result = Run(args);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_EQ(result.err, "");

    const std::string shown = *c.renamed ? tree / ("sub/" + std::string(c.renamed)) : file;
    std::string outcome = shown + kInfected + c.outcome;
    if (const std::size_t q = outcome.find(" to Q"); q != std::string::npos) {
      outcome.replace(q + 4, 1, quarantine / "eicar.com");
    }
    EXPECT_EQ(OutcomeLines(result), Lines{outcome});
    EXPECT_EQ(test::Exists(file), std::string(c.left) == "there");
    if (*c.renamed) {
      EXPECT_EQ(test::ReadFile(shown), EicarText());
    }
  }
}

// Two infected files called alike, moved into one folder: both are kept.
TEST_F(KvscanActionTest, TwoFilesOfOneNameMovedIntoOneFolderAreBothKept) {
  const std::string first = tree_.Write("a/eicar.com", EicarText());
  const std::string second = tree_.Write("b/eicar.com", EicarText() + "\n");
  const std::string kept = quarantine_.Write("eicar.com", "already there");
  const test::KvscanResult result = Run({"--move-to", quarantine_.Folder(), tree_.Folder()});
  EXPECT_EQ(result.exitCode, 1) << result.err;
  const Lines outcome = OutcomeLines(result);
  ASSERT_EQ(outcome.size(), 2u);
  EXPECT_EQ(outcome[0].substr(0, first.size() + std::string(kInfected).size()), first + kInfected);
  EXPECT_EQ(outcome[1].substr(0, second.size() + std::string(kInfected).size()), second + kInfected);
  std::vector<std::string> contents;
  for (const char* name : {"eicar.com.001", "eicar.com.002"}) {
    EXPECT_NE(std::find_if(outcome.begin(), outcome.end(),
                           [&](const std::string& line) { return line.ends_with(" moved to " + quarantine_ / name); }),
              outcome.end())
        << name;
    contents.push_back(quarantine_.Read(name));
  }
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (Lines{EicarText(), EicarText() + "\n"}));
  EXPECT_EQ(test::ReadFile(kept), "already there");
  EXPECT_FALSE(test::Exists(first));
  EXPECT_FALSE(test::Exists(second));
}

// An action that fails on a file says so on its line and on stderr, and the
// exit status says trouble; the other files are still acted upon.
TEST_F(KvscanActionTest, AFailedActionIsSaidAndMakesTheStatusTwo) {
  const std::string here = tree_.Write("eicar.com", EicarText());
  const std::string other = tree_.Write("sub/eicar.com", EicarText());
  // Copying into the scanned folder: the file in it would be copied onto itself.
  const test::KvscanResult copied = Run({"--copy-to", tree_.Folder(), tree_.Folder()});
  EXPECT_EQ(copied.exitCode, 2);
  EXPECT_EQ(OutcomeLines(copied),
            (Lines{here + kInfected + " action failed", other + kInfected + " copied to " + tree_ / "eicar.com.001"}));
  EXPECT_EQ(copied.err, "kvscan: " + here + ": not copied: the destination is the folder the file is in\n");

  // No outside cleaner in the program folder: nothing is cleaned.
  test::ScratchFolder tree;
  const std::string file = tree.Write("eicar.com", EicarText());
  const test::KvscanResult cleaned = Run({"--clean", tree.Folder()});
  EXPECT_EQ(cleaned.exitCode, 2);
  EXPECT_EQ(OutcomeLines(cleaned), Lines{file + kInfected + " cleaning failed"});
  EXPECT_EQ(cleaned.err, "kvscan: " + file + ": not cleaned: the outside cleaner RTML.EXE did not clean it\n");
}

TEST_F(KvscanActionTest, ABadActionIsRefusedBeforeAnythingIsScanned) {
  tree_.Write("eicar.com", EicarText());
  const std::vector<std::vector<std::string>> refused = {
      {"--delete", "--clean"},
      {"--copy-to", quarantine_.Folder(), "--move-to", quarantine_.Folder()},
      {"--rename", "a/b"},
      {"--rename", "."},
      {"--rename="},
      {"--copy-to", quarantine_ / "missing"},
      {"--move-to", tree_ / "eicar.com"},
  };
  for (std::vector<std::string> args : refused) {
    SCOPED_TRACE(args.front() + " " + args.back());
    args.push_back(tree_.Folder());
    const test::KvscanResult result = Run(args);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err, "");
    EXPECT_TRUE(test::Exists(tree_ / "eicar.com"));
  }
}

TEST_F(KvscanActionTest, HelpNamesTheActions) {
  const test::KvscanResult result = RunKvscan({"--help"}, home_.Path().string());
  for (const char* option : {"--copy-to DIR", "--move-to DIR", "--delete", "--rename EXT", "--clean"}) {
    EXPECT_NE(result.out.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace kv
