// The upgrade against a real FTP server (pyftpdlib): complete runs, the
// checks of the support file and the archive, and the unpacking.

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/ftp/servers/pyftpd_server.h"
#include "tests/support/files/scratch_folder.h"
#include "tests/upgrade/upgrade_fixture.h"
#include "update/upgrade/upgrade_run.h"
#include "update/upgrade/upgrade_texts.h"

extern char** environ;

namespace kv {
namespace {

namespace fs = std::filesystem;
namespace text = upgrade_text;
using test::Bytes;
using test::PyFtpdServer;
using test::ReadFile;
using test::RecordingPage;
using test::Release;
using test::ScratchFolder;
using test::WriteFile;

class UpgradeRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new PyFtpdServer; }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    for (const auto& entry : fs::directory_iterator(server_->Root())) fs::remove_all(entry.path());
  }

  static void Publish(const std::string& name, const Bytes& bytes) {
    test::WriteFile(server_->Root() / name, bytes);
  }
  static void Publish(const Release& release) {
    Publish("upgrade.zip", release.archive);
    Publish("ztl", release.supportFile);
  }

  UpgradeOutcome Run(bool passive = false) {
    UpgradeSetup setup;
    setup.Settings.Server = "127.0.0.1";
    setup.Settings.Port = server_->Port();
    setup.Settings.User = PyFtpdServer::kUser;
    setup.Settings.Password = PyFtpdServer::kPassword;
    setup.Settings.Passive = passive;
    setup.ProgramFolder = program_.Folder();
    setup.PublicKey = test::ReleaseKey().publicKey;
    Upgrade upgrade(session_, page_);
    const UpgradeOutcome outcome = upgrade.ConnectBTNClick(setup);
    EXPECT_FALSE(upgrade.Running());
    return outcome;
  }

  fs::path Program(const std::string& name) const { return program_.Path() / name; }

  // The memo's lines that begin with `prefix`.
  std::vector<std::string> Lines(const std::string& prefix) const {
    std::vector<std::string> lines;
    for (const std::string& line : page_.memo) {
      if (line.starts_with(prefix)) lines.push_back(line);
    }
    return lines;
  }

  // The memo begins with `lines`; after them come only the server's replies
  // to QUIT and the like.
  void ExpectMemoBegins(const std::vector<std::string>& lines) const {
    ASSERT_GE(page_.memo.size(), lines.size());
    EXPECT_EQ(std::vector<std::string>(page_.memo.begin(), page_.memo.begin() + lines.size()), lines);
    for (std::size_t i = lines.size(); i < page_.memo.size(); ++i) {
      EXPECT_TRUE(page_.memo[i].size() > 4 && std::isdigit(static_cast<unsigned char>(page_.memo[i][0])))
          << page_.memo[i];
    }
  }

  // Files other than the ones given, such as leftover temporary files.
  std::vector<std::string> Others(const std::vector<std::string>& expected) const {
    std::vector<std::string> others;
    for (const auto& entry : fs::directory_iterator(program_.Path())) {
      const std::string name = entry.path().filename().string();
      if (std::find(expected.begin(), expected.end(), name) == expected.end()) others.push_back(name);
    }
    return others;
  }

  void ExpectIdleControls() const {
    EXPECT_TRUE(page_.connectEnabled);
    EXPECT_FALSE(page_.closeEnabled);
    EXPECT_EQ(page_.connection, "Disconnected");
  }

  static PyFtpdServer* server_;
  ScratchFolder program_;
  FtpSession session_;
  RecordingPage page_;
};

PyFtpdServer* UpgradeRun::server_ = nullptr;

TEST_F(UpgradeRun, ACompleteUpgradeReplacesTheFilesInActiveAndPassiveMode) {
  for (const bool passive : {false, true}) {
    SCOPED_TRACE(passive ? "passive" : "active");
    std::string big;
    for (int i = 0; i < 200000; ++i) big += static_cast<char>(i % 251);
    const Release release = test::MakeRelease({{"Virus.seq", big}, {"langua.ge", "catalogue"}}, "Upgrade 7.\r\nNew.");
    Publish(release);
    WriteFile(Program("Virus.seq"), "old signatures");
    page_ = RecordingPage();

    const UpgradeOutcome outcome = Run(passive);

    EXPECT_TRUE(outcome.Success) << outcome.Reason;
    EXPECT_EQ(ReadFile(Program("Virus.seq")), big);
    EXPECT_EQ(ReadFile(Program("langua.ge")), "catalogue");
    // The support text replaces the listing; the replies to the archive's
    // commands follow it, then the members and the success line.
    ASSERT_GE(page_.memo.size(), 4u);
    EXPECT_EQ(page_.memo.front(), "Upgrade 7.\r\nNew.");
    EXPECT_EQ(Lines("FILE: "), (std::vector<std::string>{"FILE: Virus.seq OK", "FILE: langua.ge OK"}));
    EXPECT_EQ(page_.memo.back(), "Upgrade success.");
    EXPECT_TRUE(page_.memoVisible);
    EXPECT_TRUE(page_.boxes.empty());
    EXPECT_EQ(ReadFile(Program("ztl")).size(), kSupportFileSize);
    EXPECT_EQ(fs::file_size(Program("UPGRADE.ZIP")), release.archive.size());
    EXPECT_TRUE(Others({"Virus.seq", "langua.ge", "ztl", "UPGRADE.ZIP"}).empty());
    ExpectIdleControls();
  }
}

TEST_F(UpgradeRun, AnArchiveOf5000BytesSetsTheBarTo4AndTheLabelTo5000) {
  test::ZipWriter sizing;
  sizing.AddStored("data.bin", {});
  const std::size_t overhead = sizing.Build().size();
  test::ZipWriter writer;
  writer.AddStored("data.bin", Bytes(5000 - overhead, 'z'));
  Release release;
  release.archive = writer.Build();
  ASSERT_EQ(release.archive.size(), 5000u);
  release.supportFile = test::SupportFor(release.archive, "five thousand", test::ReleaseKey());
  Publish(release);
  int maxDuringDownload = -1;
  page_.onEvents = [&] {
    if (page_.sizeText != "0") maxDuringDownload = page_.barMax;
  };

  EXPECT_TRUE(Run().Success);
  EXPECT_EQ(maxDuringDownload, 4);
  EXPECT_EQ(page_.barMax, 4);
  EXPECT_EQ(page_.sizeText, "5000");
  EXPECT_EQ(page_.barProgress, 4);
}

TEST_F(UpgradeRun, TheSupportTextIsShownExactlyUpToItsNul) {
  const std::string shown = "Signatures of May.\r\n\xC8 tutto.";
  Publish(test::MakeRelease({{"a.bin", "a"}}, shown));
  ASSERT_TRUE(Run().Success);
  ASSERT_FALSE(page_.memo.empty());
  EXPECT_EQ(page_.memo.front(), shown);
}

TEST_F(UpgradeRun, ASupportFileThatIsNotOursStopsTheRunBeforeTheArchiveIsFetched) {
  const Release release = test::MakeRelease({{"a.bin", "new"}});
  Bytes oldLayout(release.supportFile.begin(), release.supportFile.begin() + kSupportHashOffset);
  Bytes longer = release.supportFile;
  longer.push_back(0);
  const struct {
    const char* name;
    Bytes supportFile;
    const char* why;
  } cases[] = {
      {"signed with another key", test::SupportFor(release.archive, "x", test::OtherKey()), text::kSupportBadSignature},
      {"no signature (the old layout)", oldLayout, text::kSupportTooShort},
      {"longer than a support file", longer, text::kSupportTooLong},
      {"empty", {}, text::kSupportTooShort},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Publish("upgrade.zip", release.archive);
    Publish("ztl", c.supportFile);
    WriteFile(Program("a.bin"), "old");
    fs::remove(Program("UPGRADE.ZIP"));
    page_ = RecordingPage();

    const UpgradeOutcome outcome = Run();

    EXPECT_FALSE(outcome.Success);
    ExpectMemoBegins({text::kSupportNotFound, text::kUpgradeStopped, c.why});
    EXPECT_FALSE(fs::exists(Program("UPGRADE.ZIP")));
    EXPECT_EQ(ReadFile(Program("a.bin")), "old");
    ExpectIdleControls();
  }
}

TEST_F(UpgradeRun, AnArchiveThatIsNotTheSignedOneIsNeverUnpacked) {
  const Release release = test::MakeRelease({{"a.bin", std::string(3000, 'n') + "tail"}});
  Bytes swapped = release.archive;  // two different bytes change places: same size, same byte sum
  const std::size_t a = 40;
  std::size_t b = swapped.size() / 2;
  while (swapped[b] == swapped[a]) ++b;
  std::swap(swapped[a], swapped[b]);
  Bytes truncated(release.archive.begin(), release.archive.end() - 1);
  Bytes extended = release.archive;
  extended.push_back(0);
  const struct {
    const char* name;
    Bytes archive;
    Bytes supportFile;
  } cases[] = {
      {"byte sum off by one", release.archive, test::SupportFor(release.archive, "x", test::ReleaseKey(), 1)},
      {"tampered with the same byte sum", swapped, release.supportFile},
      {"one byte short", truncated, release.supportFile},
      {"one byte more", extended, release.supportFile},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Publish("upgrade.zip", c.archive);
    Publish("ztl", c.supportFile);
    WriteFile(Program("a.bin"), "old");
    page_ = RecordingPage();

    const UpgradeOutcome outcome = Run();

    EXPECT_FALSE(outcome.Success);
    ExpectMemoBegins({text::kUpgradeNotFound, text::kBlankLine});
    EXPECT_EQ(ReadFile(Program("a.bin")), "old");
    EXPECT_TRUE(page_.boxes.empty());
  }
}

TEST_F(UpgradeRun, AMissingSupportFileEndsTheRunWithTheServersReply) {
  const UpgradeOutcome outcome = Run();
  EXPECT_FALSE(outcome.Success);
  ASSERT_FALSE(page_.memo.empty());
  EXPECT_TRUE(std::any_of(page_.memo.begin(), page_.memo.end(),
                          [](const std::string& line) { return line.starts_with("550 "); }));
  EXPECT_NE(page_.memo.back(), text::kUpgradeSuccess);
  EXPECT_FALSE(fs::exists(Program("UPGRADE.ZIP")));
}

TEST_F(UpgradeRun, AFailingMemberLeavesEveryFileAsItWas) {
  test::ZipWriter writer;
  writer.AddDeflated("first.bin", test::ToBytes("new first"));
  writer.AddDeflated("second.bin", test::ToBytes("new second")).Last().RawData = test::ToBytes("\xFF\xFF not deflate");
  writer.AddDeflated("third.bin", test::ToBytes("new third"));
  Release release;
  release.archive = writer.Build();
  release.supportFile = test::SupportFor(release.archive, "three", test::ReleaseKey());
  Publish(release);
  for (const char* name : {"first.bin", "second.bin", "third.bin"}) WriteFile(Program(name), "old");

  EXPECT_FALSE(Run().Success);

  ASSERT_EQ(page_.boxes.size(), 1u);
  EXPECT_EQ(page_.boxes[0], std::make_pair(std::string("Package file error"), std::string("Setup error")));
  EXPECT_EQ(page_.memo.front(), "three");
  EXPECT_EQ(Lines("FILE: "), (std::vector<std::string>{"FILE: first.bin OK", "FILE: second.binerror:2"}));
  EXPECT_NE(page_.memo.back(), "Upgrade success.");
  for (const char* name : {"first.bin", "second.bin", "third.bin"}) EXPECT_EQ(ReadFile(Program(name)), "old");
  EXPECT_TRUE(Others({"first.bin", "second.bin", "third.bin", "ztl", "UPGRADE.ZIP"}).empty());
}

TEST_F(UpgradeRun, MembersThatCannotBeUnpackedAreReportedWithTheirCode) {
  const struct {
    const char* name;
    std::string member;
    bool stored;
    std::string line;
  } cases[] = {
      {"compressed size 0", "empty.bin", true, "FILE: empty.binerror:1"},
      {"parent folder", "../escape.bin", false, "FILE: ../escape.binerror:-5"},
      {"absolute name", "/tmp/kvupgrade-absolute.bin", false, "FILE: /tmp/kvupgrade-absolute.binerror:-5"},
      {"drive", "C:escape.bin", false, "FILE: C:escape.binerror:-5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ZipWriter writer;
    writer.AddDeflated("good.bin", test::ToBytes("new good"));
    if (c.stored) {
      writer.AddStored(c.member, {});
    } else {
      writer.AddDeflated(c.member, test::ToBytes("outside"));
    }
    Release release;
    release.archive = writer.Build();
    release.supportFile = test::SupportFor(release.archive, "bad member", test::ReleaseKey());
    Publish(release);
    WriteFile(Program("good.bin"), "old");
    page_ = RecordingPage();

    EXPECT_FALSE(Run().Success);

    EXPECT_EQ(page_.boxes.size(), 1u);
    EXPECT_EQ(Lines("FILE: "), (std::vector<std::string>{"FILE: good.bin OK", c.line}));
    EXPECT_NE(page_.memo.back(), "Upgrade success.");
    EXPECT_EQ(ReadFile(Program("good.bin")), "old");
    EXPECT_FALSE(fs::exists(program_.Path().parent_path() / "escape.bin"));
    EXPECT_FALSE(fs::exists("/tmp/kvupgrade-absolute.bin"));
    EXPECT_TRUE(Others({"good.bin", "ztl", "UPGRADE.ZIP"}).empty());
  }
}

TEST_F(UpgradeRun, ANewFileHoldsExactlyTheMembersDataWhateverTheOldLength) {
  const struct {
    std::string old;
    std::string member;
  } cases[] = {{"a much longer old file", "short"}, {"old", "a member longer than the old file"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.member);
    Publish(test::MakeRelease({{"file.bin", c.member}}));
    WriteFile(Program("file.bin"), c.old);
    EXPECT_TRUE(Run().Success);
    EXPECT_EQ(ReadFile(Program("file.bin")), c.member);
  }
}

TEST_F(UpgradeRun, ARunningProgramIsReplacedAndKeepsRunning) {
  fs::copy_file("/bin/sleep", Program("runner"));
  std::string path = Program("runner").string();
  std::string seconds = "30";
  char* argv[] = {path.data(), seconds.data(), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ), 0);
  const std::string newProgram = ReadFile("/bin/true");
  Publish(test::MakeRelease({{"runner", newProgram}}));

  const UpgradeOutcome outcome = Run();

  EXPECT_TRUE(outcome.Success) << outcome.Reason;
  EXPECT_EQ(ReadFile(Program("runner")), newProgram);
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), 0);  // still running, from its old file
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

}  // namespace
}  // namespace kv
