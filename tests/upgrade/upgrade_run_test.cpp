// The upgrade against a real FTP server (pyftpdlib): complete runs, the
// checks of the support file and the archive, and the unpacking.

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sodium.h>

#include "tests/ftp/servers/pyftpd_server.h"
#include "tests/support/files/scratch_folder.h"
#include "tests/upgrade/upgrade_fixture.h"
#include "update/upgrade/upgrade_lock.h"
#include "update/upgrade/upgrade_run.h"
#include "update/upgrade/upgrade_texts.h"

// Runs the whole upgrade against one pyftpdlib server shared by the suite. Each test publishes a
// release's archive as upgrade.zip and its support file as ztl in the server's root, then calls
// Run. Afterwards it checks the program folder, the memo lines, the message boxes and the controls
// that the RecordingPage recorded. gtest builds a new fixture for every test, so each test gets
// its own program folder. Tests that loop over cases keep that folder across their cases and reset
// only page_. They rewrite the files they check before each case.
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

// A support file in the layout before release serials: the signature right
// after the hash, over everything before it. It verifies with the right key
// over the right bytes, but is 8 bytes short of today's layout.
Bytes OldSignedLayout(const Release& release) {
  // Keeps everything before the serial field, so the serial and its signature are dropped.
  Bytes old(release.supportFile.begin(), release.supportFile.begin() + kSupportSerialOffset);
  // Grows the buffer by the 64 bytes of a detached libsodium signature, which crypto_sign_detached
  // writes into that space just after the kept bytes.
  old.resize(old.size() + 64);
  ::crypto_sign_detached(old.data() + kSupportSerialOffset, nullptr, old.data(), kSupportSerialOffset,
                         test::ReleaseKey().secretKey.data());
  return old;
}

// The upgrade is driven synchronously through ConnectBTNClick. page_ collects everything it shows
// and is never cleared by the fixture itself.
class UpgradeRun : public ::testing::Test {
 protected:
  // One server process serves every test in the suite. Its root is therefore shared, which is why
  // SetUp empties it.
  static void SetUpTestSuite() { server_ = new PyFtpdServer; }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    // Removes whatever an earlier test published. A test that publishes nothing, as
    // AMissingSupportFileEndsTheRunWithTheServersReply does, then sees an empty root.
    for (const auto& entry : fs::directory_iterator(server_->Root())) fs::remove_all(entry.path());
  }

  static void Publish(const std::string& name, const Bytes& bytes) {
    test::WriteFile(server_->Root() / name, bytes);
  }
  static void Publish(const Release& release) {
    // The run asks for exactly these two names, as the dialogue in the scripted test shows (RETR
    // ztl, then RETR upgrade.zip).
    Publish("upgrade.zip", release.archive);
    Publish("ztl", release.supportFile);
  }

  // passive selects the data-connection mode. A new Upgrade is built for every call but shares
  // session_ and page_, so the memo of an earlier call stays unless the test resets page_.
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
    // Returns only when the run has ended, so Running() must already be false here.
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
    // Asserts first so that building the prefix vector below never reads past the end of the memo.
    ASSERT_GE(page_.memo.size(), lines.size());
    EXPECT_EQ(std::vector<std::string>(page_.memo.begin(), page_.memo.begin() + lines.size()), lines);
    for (std::size_t i = lines.size(); i < page_.memo.size(); ++i) {
      // A server reply is recognised by a leading digit and more than four characters, e.g. "221
      // Goodbye." passes while "Upgrade success." fails.
      EXPECT_TRUE(page_.memo[i].size() > 4 && std::isdigit(static_cast<unsigned char>(page_.memo[i][0])))
          << page_.memo[i];
    }
  }

  // Files other than the ones given and the upgrade's own records (its lock,
  // the installed release serial, the database generation), such as leftover
  // downloads or temporary files, in the program folder and below it.
  std::vector<std::string> Others(const std::vector<std::string>& expected) const {
    std::vector<std::string> others;
    // Walks subfolders too, so a file in one is named relative to the program folder, e.g.
    // "sub/new.bin".
    for (const auto& entry : fs::recursive_directory_iterator(program_.Path())) {
      if (entry.is_directory()) continue;
      const std::string name = fs::relative(entry.path(), program_.Path()).string();
      // These three records may exist after any run and are never counted as leftovers.
      const bool record = name == ".kvupdate.lock" || name == "release.serial" || name == "database.gen";
      if (!record && std::find(expected.begin(), expected.end(), name) == expected.end()) others.push_back(name);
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

// The static pointer is set in SetUpTestSuite and reset to null after the suite.
PyFtpdServer* UpgradeRun::server_ = nullptr;

TEST_F(UpgradeRun, ACompleteUpgradeReplacesTheFilesInActiveAndPassiveMode) {
  // Both modes run in the same program folder. Resetting page_ keeps the first pass's memo out of
  // the second pass's checks.
  for (const bool passive : {false, true}) {
    SCOPED_TRACE(passive ? "passive" : "active");
    std::string big;
    // 200000 bytes cycling through 0..250, e.g. byte 251 is 0 again, so the member spans many
    // kilobytes and mixes byte values.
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
    // The downloads are gone; the serial of the release is recorded.
    EXPECT_EQ(Others({"Virus.seq", "langua.ge"}), std::vector<std::string>{});
    // The serial is stored as decimal text followed by a newline.
    EXPECT_EQ(ReadFile(Program("release.serial")), std::to_string(test::SupportSerial(release.supportFile)) + "\n");
    ExpectIdleControls();
  }
}

TEST_F(UpgradeRun, AnArchiveOf5000BytesSetsTheBarAndTheKilobytesLabelTo4) {
  test::ZipWriter sizing;
  sizing.AddStored("data.bin", {});
  // An archive holding an empty member gives the fixed cost of the headers, so padding the member
  // by the rest makes the archive exactly 5000 bytes.
  const std::size_t overhead = sizing.Build().size();
  test::ZipWriter writer;
  writer.AddStored("data.bin", Bytes(5000 - overhead, 'z'));
  Release release;
  release.archive = writer.Build();
  ASSERT_EQ(release.archive.size(), 5000u);
  release.supportFile = test::SupportFor(release.archive, "five thousand", test::ReleaseKey());
  Publish(release);
  int maxDuringDownload = -1;
  // onEvents fires each time the run lets events through. Once sizeText is no longer "0" the
  // download has begun, and the bar's maximum at that point is kept.
  page_.onEvents = [&] {
    if (page_.sizeText != "0") maxDuringDownload = page_.barMax;
  };

  EXPECT_TRUE(Run().Success);
  // 5000 / 1024 = 4.88, shown as 4, so the bar and the label count whole kilobytes rounded down.
  EXPECT_EQ(maxDuringDownload, 4);
  EXPECT_EQ(page_.barMax, 4);
  EXPECT_EQ(page_.sizeText, "4");
  EXPECT_EQ(page_.barProgress, 4);
}

TEST_F(UpgradeRun, TheSupportTextIsShownExactlyUpToItsNul) {
  // A byte above 127 and a CR LF must reach the memo unchanged.
  const std::string shown = "Signatures of May.\r\n\xC8 tutto.";
  Publish(test::MakeRelease({{"a.bin", "a"}}, shown));
  ASSERT_TRUE(Run().Success);
  ASSERT_FALSE(page_.memo.empty());
  EXPECT_EQ(page_.memo.front(), shown);
}

TEST_F(UpgradeRun, ASupportFileThatIsNotOursStopsTheRunBeforeTheArchiveIsFetched) {
  const Release release = test::MakeRelease({{"a.bin", "new"}});
  // Cutting at the hash offset leaves a file with no signature at all.
  Bytes oldLayout(release.supportFile.begin(), release.supportFile.begin() + kSupportHashOffset);
  Bytes longer = release.supportFile;
  longer.push_back(0);
  const struct {
    const char* name;
    Bytes supportFile;
    const char* why;
  } cases[] = {
      {"signed with another key", test::SupportFor(release.archive, "x", test::OtherKey()),
       text::kSupportBadSignature.English},
      {"no signature (the old layout)", oldLayout, text::kSupportTooShort.English},
      {"signed in the layout without a serial", OldSignedLayout(release), text::kSupportTooShort.English},
      {"longer than a support file", longer, text::kSupportTooLong.English},
      {"empty", {}, text::kSupportTooShort.English},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The archive is published even though the run must never ask for it.
    Publish("upgrade.zip", release.archive);
    Publish("ztl", c.supportFile);
    WriteFile(Program("a.bin"), "old");
    page_ = RecordingPage();

    const UpgradeOutcome outcome = Run();

    EXPECT_FALSE(outcome.Success);
    ExpectMemoBegins({text::kSupportNotFound.English, text::kUpgradeStopped.English, c.why});
    EXPECT_EQ(Others({"a.bin"}), std::vector<std::string>{});
    EXPECT_EQ(ReadFile(Program("a.bin")), "old");
    ExpectIdleControls();
  }
}

TEST_F(UpgradeRun, AnArchiveThatIsNotTheSignedOneIsNeverUnpacked) {
  const Release release = test::MakeRelease({{"a.bin", std::string(3000, 'n') + "tail"}});
  Bytes swapped = release.archive;  // two different bytes change places: same size, same byte sum
  const std::size_t a = 40;
  // b starts in the middle of the archive and moves forward until its byte differs from byte 40.
  // Swapping the two bytes then really changes the content while the length and the byte sum stay
  // the same.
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
    // All four cases fail at the same check, before any member is unpacked, so no message box
    // appears.
    ExpectMemoBegins({text::kUpgradeNotFound.English, text::kBlankLine});
    EXPECT_EQ(ReadFile(Program("a.bin")), "old");
    EXPECT_TRUE(page_.boxes.empty());
    EXPECT_EQ(Others({"a.bin"}), std::vector<std::string>{});
  }
}

TEST_F(UpgradeRun, AMissingSupportFileEndsTheRunWithTheServersReply) {
  // The root is empty, so the server answers the request for the support file with a 550 reply,
  // which reaches the memo.
  const UpgradeOutcome outcome = Run();
  EXPECT_FALSE(outcome.Success);
  ASSERT_FALSE(page_.memo.empty());
  EXPECT_TRUE(std::any_of(page_.memo.begin(), page_.memo.end(),
                          [](const std::string& line) { return line.starts_with("550 "); }));
  EXPECT_NE(page_.memo.back(), text::kUpgradeSuccess.English);
  EXPECT_EQ(Others({}), std::vector<std::string>{});
}

TEST_F(UpgradeRun, AFailingMemberLeavesEveryFileAsItWas) {
  test::ZipWriter writer;
  writer.AddDeflated("first.bin", test::ToBytes("new first"));
  // The second member keeps headers describing "new second", but its compressed bytes do not
  // inflate.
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
  // first.bin is reported OK yet stays "old" below. OK means the member was unpacked, not that it
  // was installed. third.bin is never reached after the failure.
  EXPECT_EQ(Lines("FILE: "),
            (std::vector<std::string>{"FILE: first.bin OK", "FILE: second.bin error: damaged compressed data"}));
  EXPECT_NE(page_.memo.back(), "Upgrade success.");
  for (const char* name : {"first.bin", "second.bin", "third.bin"}) EXPECT_EQ(ReadFile(Program(name)), "old");
  EXPECT_EQ(Others({"first.bin", "second.bin", "third.bin"}), std::vector<std::string>{});
  // A failed run records no serial.
  EXPECT_FALSE(fs::exists(Program("release.serial")));
}

TEST_F(UpgradeRun, MembersThatCannotBeUnpackedAreReportedWithTheirReason) {
  const struct {
    const char* name;
    std::string member;
    bool stored;
    std::string line;
  } cases[] = {
      {"compressed size 0", "empty.bin", true, "FILE: empty.bin error: no data"},
      {"parent folder", "../escape.bin", false, "FILE: ../escape.bin error: its name leads outside the program folder"},
      {"absolute name", "/tmp/kvupgrade-absolute.bin", false,
       "FILE: /tmp/kvupgrade-absolute.bin error: its name leads outside the program folder"},
      {"drive", "C:escape.bin", false, "FILE: C:escape.bin error: its name leads outside the program folder"},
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
    // These checks confirm that no member was written outside the program folder, whatever the
    // case.
    EXPECT_FALSE(fs::exists(program_.Path().parent_path() / "escape.bin"));
    EXPECT_FALSE(fs::exists("/tmp/kvupgrade-absolute.bin"));
    EXPECT_EQ(Others({"good.bin"}), std::vector<std::string>{});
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
  // A real executable copied into the program folder, started, and kept running for 30 seconds
  // during the upgrade.
  fs::copy_file("/bin/sleep", Program("runner"));
  std::string path = Program("runner").string();
  std::string seconds = "30";
  char* argv[] = {path.data(), seconds.data(), nullptr};
  pid_t pid = -1;
  // posix_spawn returns 0 on success. The child gets this process's environment through environ.
  ASSERT_EQ(::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ), 0);
  // The new content must differ from the running file, so the check below shows that the file was
  // replaced.
  const std::string newProgram = ReadFile("/bin/true");
  Publish(test::MakeRelease({{"runner", newProgram}}));

  const UpgradeOutcome outcome = Run();

  EXPECT_TRUE(outcome.Success) << outcome.Reason;
  EXPECT_EQ(ReadFile(Program("runner")), newProgram);
  // WNOHANG makes waitpid return 0 while the child has not exited. The child is then killed and
  // reaped so it does not outlive the test.
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), 0);  // still running, from its old file
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

TEST_F(UpgradeRun, AnOlderOrTheSameReleaseServedAgainIsRefused) {
  const Release older = test::MakeRelease({{"Virus.seq", "older signatures"}});
  const Release installed = test::MakeRelease({{"Virus.seq", "installed signatures"}});
  Publish(installed);
  // The first run installs a release and records its serial, which every case is then compared
  // against.
  ASSERT_TRUE(Run().Success);
  const std::uint64_t serial = test::SupportSerial(installed.supportFile);
  const struct {
    const char* name;
    const Release& release;
  } cases[] = {{"older", older}, {"the same", installed}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Publish(c.release);
    // The edit shows below whether the refused run touched Virus.seq.
    WriteFile(Program("Virus.seq"), "edited after the upgrade");
    page_ = RecordingPage();

    const UpgradeOutcome outcome = Run();

    EXPECT_FALSE(outcome.Success);
    const std::string line = "Release " + std::to_string(test::SupportSerial(c.release.supportFile)) +
                             " is not newer than release " + std::to_string(serial) +
                             ", installed in this program folder.";
    ExpectMemoBegins({line, text::kUpgradeStopped.English});
    EXPECT_EQ(ReadFile(Program("Virus.seq")), "edited after the upgrade");
    // The recorded serial stays that of the first install.
    EXPECT_EQ(ReadFile(Program("release.serial")), std::to_string(serial) + "\n");
    EXPECT_EQ(Others({"Virus.seq"}), std::vector<std::string>{});
  }
}

TEST_F(UpgradeRun, AnInstalledSerialThatCannotBeReadStopsTheRunBeforeTheServer) {
  Publish(test::MakeRelease({{"a.bin", "new"}}));
  // "12x" is not a number, so the run stops before connecting to the server and a.bin never
  // appears.
  WriteFile(Program("release.serial"), "12x\n");

  EXPECT_FALSE(Run().Success);

  ExpectMemoBegins({"Error: the installed release serial in " + (program_.Folder() + "release.serial") +
                        " cannot be read.",
                    text::kUpgradeStopped.English});
  EXPECT_FALSE(fs::exists(Program("a.bin")));
}

TEST_F(UpgradeRun, WhatAKilledRunLeftBehindIsRemovedAtTheNextStart) {
  fs::create_directories(Program("sub"));
  // Leftovers carrying the upgrade's temporary prefix, in the program folder and in a subfolder.
  for (const char* name : {".kvupgrade-zip-Ab12Cd", ".kvupgrade-old-Xy.tmp", "sub/.kvupgrade-q1w2e3"}) {
    WriteFile(Program(name), "left over");
  }
  // The extra "s" breaks the prefix, so this file must survive the cleanup.
  WriteFile(Program("sub/.kvupgrades-not-ours"), "kept");
  Publish(test::MakeRelease({{"sub/new.bin", "new"}}));

  EXPECT_TRUE(Run().Success);

  EXPECT_EQ(Others({"sub/new.bin", "sub/.kvupgrades-not-ours"}), std::vector<std::string>{});
}

TEST_F(UpgradeRun, ASecondUpgradeOfTheSameFolderDoesNotStart) {
  Publish(test::MakeRelease({{"a.bin", "new"}}));
  // Holding the lock here makes this test a concurrent run on the same folder.
  const UpgradeLock other(program_.Folder());
  ASSERT_EQ(other.Result(), UpgradeLock::State::Held);

  const UpgradeOutcome outcome = Run();

  EXPECT_FALSE(outcome.Success);
  ExpectMemoBegins({text::kAnotherRun.English, text::kUpgradeStopped.English});
  EXPECT_FALSE(fs::exists(Program("a.bin")));
}

TEST_F(UpgradeRun, AMemberIsCheckedAgainstItsSizeAndCrcBeforeItIsInstalled) {
  const auto sized = [](test::ZipMemberSpec& member, std::uint32_t size) {
    // Sets the same size in the local and central headers, so the two headers agree with each
    // other.
    member.LocalCompressedSize = member.CentralCompressedSize = size;
    member.LocalUncompressedSize = member.CentralUncompressedSize = size;
  };
  const struct {
    const char* name;
    std::function<void(test::ZipWriter&)> add;
    const char* reason;
  } cases[] = {
      {"stored sizes that take in 4 bytes of the next record",
       [&](test::ZipWriter& w) { sized(w.AddStored("lying.bin", test::ToBytes("new data")).Last(), 12); },
       "its CRC-32 differs from the archive's"},
      {"other data under the same CRC field",
       [](test::ZipWriter& w) {
         // "bbbb" inflates cleanly under headers whose CRC was computed for "aaaa".
         w.AddDeflated("lying.bin", test::ToBytes("aaaa")).Last().RawData = test::RawDeflate(test::ToBytes("bbbb"));
       },
       "its CRC-32 differs from the archive's"},
      {"a size that promises one byte more",
       [](test::ZipWriter& w) {
         // The data is 8 bytes while the central header promises 9.
         w.AddStored("lying.bin", test::ToBytes("new data")).Last().CentralUncompressedSize = 9;
       },
       "its size differs from the archive's"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ZipWriter writer;
    c.add(writer);
    writer.AddStored("after.bin", test::ToBytes("after"));
    Release release;
    release.archive = writer.Build();
    release.supportFile = test::SupportFor(release.archive, "lies", test::ReleaseKey());
    Publish(release);
    WriteFile(Program("lying.bin"), "old");
    page_ = RecordingPage();

    EXPECT_FALSE(Run().Success);

    // Only one FILE line appears in every case, so after.bin is never reached once lying.bin
    // fails.
    EXPECT_EQ(Lines("FILE: "), std::vector<std::string>{std::string("FILE: lying.bin error: ") + c.reason});
    EXPECT_EQ(ReadFile(Program("lying.bin")), "old");
    EXPECT_EQ(Others({"lying.bin"}), std::vector<std::string>{});
  }
}

TEST_F(UpgradeRun, MemberNamesWithControlCharactersAreShownEscaped) {
  const std::string name = std::string("x\r\nUpgrade success.\x1B[2J\\a");
  test::ZipWriter writer;
  writer.AddDeflated(name, test::ToBytes("data"));
  writer.AddStored("y\tz", {});
  Release release;
  release.archive = writer.Build();
  release.supportFile = test::SupportFor(release.archive, "names", test::ReleaseKey());
  Publish(release);

  EXPECT_FALSE(Run().Success);

  // Control characters appear as \xNN and a backslash is doubled. The CR LF in the name therefore
  // cannot start a fake "Upgrade success." line of its own, which the count below confirms.
  EXPECT_EQ(Lines("FILE: "), (std::vector<std::string>{"FILE: x\\x0D\\x0AUpgrade success.\\x1B[2J\\\\a OK",
                                                        "FILE: y\\x09z error: no data"}));
  EXPECT_EQ(std::count(page_.memo.begin(), page_.memo.end(), text::kUpgradeSuccess.English), 0);
}

TEST_F(UpgradeRun, ADatabaseChangeMovesTheGenerationThatScansCheck) {
  WriteFile(Program("database.gen"), "4\n");
  Publish(test::MakeRelease({{"tbl02.nam", "new names"}, {"a.bin", "new"}}));
  ASSERT_TRUE(Run().Success);
  // The generation goes from 4 to 6 after a release that contains tbl02.nam.
  EXPECT_EQ(ReadFile(Program("database.gen")), "6\n");

  // A release without database files leaves the generation alone, and so does
  // one refused before its first rename.
  Publish(test::MakeRelease({{"a.bin", "newer"}}));
  ASSERT_TRUE(Run().Success);
  EXPECT_EQ(ReadFile(Program("database.gen")), "6\n");
  // A folder where folder.bin must go makes the run refuse, and per the comment above this happens
  // before the first rename. Virus.seq therefore never appears and the generation stays at 6.
  fs::create_directories(Program("folder.bin"));
  Publish(test::MakeRelease({{"Virus.seq", "new"}, {"folder.bin", "cannot replace a folder"}}));
  EXPECT_FALSE(Run().Success);
  EXPECT_FALSE(fs::exists(Program("Virus.seq")));
  EXPECT_EQ(ReadFile(Program("database.gen")), "6\n");
}

TEST_F(UpgradeRun, AProgramFolderThatCannotBeWrittenIsSaidPlainly) {
  if (::geteuid() == 0) {
    GTEST_SKIP() << "root writes into read-only folders (unprivileged_cases runs this as an ordinary user)";
  }
  // 0555 removes write permission. It is restored right after the run so the scratch folder can
  // still be cleaned up.
  fs::permissions(program_.Path(), fs::perms(0555));
  const UpgradeOutcome outcome = Run();
  fs::permissions(program_.Path(), fs::perms(0755));

  EXPECT_FALSE(outcome.Success);
  const std::string folder = program_.Path().string();
  // The outcome's reason has no "Error: " prefix and no final full stop, while the memo line has
  // both.
  EXPECT_EQ(outcome.Reason, "the program folder " + folder + " cannot be written: run kvupdate as root");
  ExpectMemoBegins({"Error: the program folder " + folder + " cannot be written: run kvupdate as root.",
                    text::kUpgradeStopped.English});
}

}  // namespace
}  // namespace kv
