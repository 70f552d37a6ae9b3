// The upgrade against the scripted server: the exact dialogue of a complete
// run, Close during a slow download, a server that sends too much, and no
// server at all.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tests/ftp/servers/scripted_ftp_server.h"
#include "tests/support/files/scratch_folder.h"
#include "tests/upgrade/upgrade_fixture.h"
#include "update/upgrade/upgrade_run.h"
#include "update/upgrade/upgrade_texts.h"

namespace kv {
namespace {

namespace text = upgrade_text;
using test::RecordingPage;
using test::ScriptedFtpServer;
using test::ScratchFolder;
using namespace std::chrono_literals;

// Drives the upgrade against a scripted FTP server whose replies, data transfers and pauses are
// laid out in order before the run starts. Each test can therefore fix the exact dialogue and
// check the commands the client sent, the memo and the program folder. UpToTheArchive scripts the
// shared opening up to the archive's data connection, and each test appends what happens to the
// archive. ScriptedRun binds a fresh program folder, FTP session and recording page to one Upgrade
// and runs it synchronously with a chosen port and time-out. AsText turns release bytes into the
// strings the script sends.
std::string AsText(const test::Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// Bytes that do not compress, so the archive is as long as its member.
std::string Noise(std::size_t size) {
  std::string bytes(size, '\0');
  // A fixed seed gives the same bytes on every run. Unsigned arithmetic wraps modulo 2^32, and
  // each byte is the state's top eight bits.
  std::uint32_t state = 14;
  for (char& byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

// The server's side of a run up to the request for the archive.
ScriptedFtpServer& UpToTheArchive(ScriptedFtpServer& server, const test::Release& release) {
  // Each Command waits for one client command and sends the given reply. The server is returned
  // with the archive's data connection still open, so each caller decides how the archive is sent.
  return server.Reply("220 scripted server\r\n")
      .Command("331 password please")
      .Command("230 logged in")
      .Command("250 CWD ok")
      .Command("200 PORT ok")
      .Command("150 listing")
      .OpenData()
      .Data("-rw-r--r-- 1 ftp ftp 1160 Jan 01 00:00 ztl\r\n")
      .CloseData()
      .Reply("226 listed\r\n")
      .Command("200 PORT ok")
      .Command("200 binary")
      .Command("150 ztl")
      .OpenData()
      .Data(AsText(release.supportFile))
      .CloseData()
      .Reply("226 sent\r\n")
      .Command("200 PORT ok")
      .Command("200 binary")
      .Command("150 upgrade.zip")
      .OpenData();
}

struct ScriptedRun {
  ScratchFolder program;
  FtpSession session;
  RecordingPage page;
  // Declared after session and page, so both exist before the Upgrade that refers to them is
  // built.
  Upgrade upgrade{session, page};

  // No user or password is set. The dialogue below shows USER ftp and PASS guest, so these come
  // from the settings' defaults.
  UpgradeOutcome Run(std::uint16_t port, std::uint32_t timeoutSeconds = kDefaultUpdateTimeout) {
    UpgradeSetup setup;
    setup.Settings.Server = "127.0.0.1";
    setup.Settings.Port = port;
    setup.Settings.TimeoutSeconds = timeoutSeconds;
    setup.ProgramFolder = program.Folder();
    setup.PublicKey = test::ReleaseKey().publicKey;
    return upgrade.ConnectBTNClick(setup);
  }
};

TEST(UpgradeDialogue, ACompleteRunSendsExactlyTheseCommands) {
  const test::Release release = test::MakeRelease({{"Matrix.DLL", "new matrix"}});
  ScriptedFtpServer server;
  UpToTheArchive(server, release).Data(AsText(release.archive)).CloseData().Reply("226 sent\r\n")
      .Command("221 bye").UntilClosed();
  server.Start();
  ScriptedRun run;

  const UpgradeOutcome outcome = run.Run(server.Port());

  EXPECT_TRUE(outcome.Success) << outcome.Reason;
  std::vector<std::string> commands = server.Commands();
  ASSERT_EQ(commands.size(), 12u);
  // The PORT arguments carry a port the client picks at run time, so only the prefix is checked
  // before the command is normalised.
  for (const std::size_t port : {3, 5, 8}) {
    EXPECT_TRUE(commands[port].starts_with("PORT 127,0,0,1,")) << commands[port];
    commands[port] = "PORT";
  }
  EXPECT_EQ(commands, (std::vector<std::string>{"USER ftp", "PASS guest", "CWD /", "PORT", "LIST", "PORT", "TYPE I",
                                                 "RETR ztl", "PORT", "TYPE I", "RETR upgrade.zip", "QUIT"}));
  EXPECT_EQ(test::ReadFile(run.program.Path() / "Matrix.DLL"), "new matrix");
}

TEST(UpgradeDialogue, CloseDuringASlowDownloadEndsItAtTheCheckAndTheWindowStaysServed) {
  // The label counts kilobytes: the archive is many of them.
  const test::Release release = test::MakeRelease({{"Matrix.DLL", Noise(20000)}});
  ScriptedFtpServer server;
  UpToTheArchive(server, release)
      .DataDribble(AsText(release.archive), 16, 20ms)
      .CloseData()
      .Reply("426 aborted\r\n")
      .Command("221 bye")
      .UntilClosed();
  server.Start();
  ScriptedRun run;
  int roundsInDownload = 0;
  run.page.onEvents = [&] {
    // Close is pressed on the tenth event round after the download has begun.
    if (run.page.sizeText != "0" && ++roundsInDownload == 10) run.upgrade.ClosebtnClick();
  };

  const auto start = std::chrono::steady_clock::now();
  const UpgradeOutcome outcome = run.Run(server.Port());

  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_FALSE(outcome.Success);
  EXPECT_GE(roundsInDownload, 10);
  EXPECT_EQ(run.page.memo,
            (std::vector<std::string>{text::kUpgradeNotFound.English, text::kBlankLine, "221 bye"}));
  EXPECT_FALSE(std::filesystem::exists(run.program.Path() / "Matrix.DLL"));
  EXPECT_EQ(server.Commands().back(), "QUIT");
}

TEST(UpgradeDialogue, AServerThatSendsMoreThanTheSignedSizeIsCutOff) {
  const test::Release release = test::MakeRelease({{"Matrix.DLL", "m"}});
  ScriptedFtpServer server;
  // DataForever keeps sending after the real archive, so the client must stop on its own.
  UpToTheArchive(server, release).Data(AsText(release.archive)).DataForever().CloseData()
      .Reply("426 aborted\r\n").Command("221 bye").UntilClosed();
  server.Start();
  ScriptedRun run;

  const UpgradeOutcome outcome = run.Run(server.Port());

  EXPECT_FALSE(outcome.Success);
  EXPECT_NE(outcome.Reason.find("more than"), std::string::npos) << outcome.Reason;
  EXPECT_TRUE(std::filesystem::is_empty(run.program.Path() / ".kvupdate.lock"));
  // Only the lock file, left empty, remains. No partial archive is kept.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(run.program.Path()), {}), 1);  // only the lock
}

TEST(UpgradeDialogue, NoServerGivesConnectionFailureAndTheIdleControls) {
  std::uint16_t port = 0;
  {
    // The server is destroyed at the end of this block, so its port has no listener when the run
    // connects.
    ScriptedFtpServer gone;  // a port that nobody listens on afterwards
    port = gone.Port();
  }
  ScriptedRun run;
  const UpgradeOutcome outcome = run.Run(port);
  EXPECT_FALSE(outcome.Success);
  EXPECT_EQ(run.page.memo, (std::vector<std::string>{text::kConnectionFailure.English}));
  EXPECT_FALSE(run.page.memoVisible);
  EXPECT_TRUE(run.page.connectEnabled);
  EXPECT_FALSE(run.page.closeEnabled);
  EXPECT_EQ(run.page.connection, "Disconnected");
}

TEST(UpgradeDialogue, ASilentServerEndsTheRunAtTheTimeOutWithItsLine) {
  const test::Release release = test::MakeRelease({{"Matrix.DLL", "m"}});
  const struct {
    const char* name;
    std::function<void(ScriptedFtpServer&)> script;
    std::vector<std::string> memo;
  } cases[] = {
      {"silent after the greeting",
       [](ScriptedFtpServer& s) { s.Reply("220 hello\r\n").Command().Pause(8000ms); },
       {"220 hello", text::kConnectionFailure.English, "The server did not answer for 1 seconds."}},
      {"silent in the middle of the archive",
       [&](ScriptedFtpServer& s) { UpToTheArchive(s, release).Data(AsText(release.archive).substr(0, 10)).Pause(8000ms); },
       {text::kUpgradeNotFound.English, text::kBlankLine, "The server did not answer for 1 seconds."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedFtpServer server;
    c.script(server);
    server.Start();
    ScriptedRun run;
    const auto start = std::chrono::steady_clock::now();

    const UpgradeOutcome outcome = run.Run(server.Port(), 1);

    // Finishing in under 7 seconds shows the run gave up at its own 1-second time-out rather than
    // at the end of the server's pause.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 7s);  // the server would have waited 8 s
    EXPECT_FALSE(outcome.Success);
    EXPECT_TRUE(outcome.Reason.starts_with("the server did not answer for 1 seconds; ")) << outcome.Reason;
    EXPECT_EQ(run.page.memo, c.memo);
    EXPECT_FALSE(std::filesystem::exists(run.program.Path() / "Matrix.DLL"));
  }
}

}  // namespace
}  // namespace kv
