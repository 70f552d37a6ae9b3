// FtpSession against the scripted server: the byte-level cases of the control
// and data connections.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/ftp/servers/scripted_ftp_server.h"
#include "tests/support/files/scratch_folder.h"
#include "update/ftp/ftp_session.h"

namespace kv {
namespace {

using test::ScriptedFtpServer;
using test::ScratchFolder;
using namespace std::chrono_literals;

// Plays the login that most tests here need: the greeting, then a reply to USER and a reply to
// PASS, so the recorded commands start with those two lines.
ScriptedFtpServer& Login(ScriptedFtpServer& server) {
  return server.Reply("220 ready\r\n").Command("331 password please").Command("230 logged in");
}

// A session that records its reply lines and progress calls.
struct RecordingSession {
  FtpSession session;
  std::vector<std::string> replyLines;
  // Each running total passed to OnProgress, in order.
  std::vector<std::int32_t> progress;
  // Counts OnIdle calls; the handler returns false on every call.
  int idleCalls = 0;

  RecordingSession() {
    session.OnIdle = [this] {
      ++idleCalls;
      return false;
    };
    session.OnReplyLine = [this] {
      std::string line;
      if (session.FtpLastReplyLine(line, 255)) replyLines.push_back(line);
    };
    session.OnProgress = [this](std::int32_t total) { progress.push_back(total); };
  }

  bool Connect(const ScriptedFtpServer& server) {
    session.Port = server.Port();
    return session.FtpConnect("127.0.0.1", "ftp", "guest");
  }
};

TEST(FtpSession, TwoLineGreetingInOnePacketIsOneSuccessfulReply) {
  ScriptedFtpServer server;
  // Both greeting lines arrive in one packet; the expected replyLines hold each of them, and the
  // recorded commands show that the login went on after the whole greeting.
  server.Reply("220-Welcome\r\n220 ready\r\n").Command("331 password please").Command("230 in").Command("221 bye")
      .UntilClosed();
  server.Start();
  RecordingSession client;
  EXPECT_TRUE(client.Connect(server));
  client.session.FtpCommand("QUIT");
  client.session.FtpDisconnect();
  EXPECT_EQ(client.replyLines,
            (std::vector<std::string>{"220-Welcome", "220 ready", "331 password please", "230 in", "221 bye"}));
  EXPECT_EQ(server.Commands(), (std::vector<std::string>{"USER ftp", "PASS guest", "QUIT"}));
}

TEST(FtpSession, AMultiLineReplyThatComesInPiecesIsReadToItsLastLine) {
  ScriptedFtpServer server;
  // Command() with no reply reads FEAT; the server then sends a three-line reply in two pieces 50
  // ms apart, with the middle line starting with a space.
  Login(server)
      .Command()
      .Reply("211-Features:\r\n")
      .Pause(50ms)
      .Reply(" PASV\r\n211 End\r\n")
      .Command("200 ok")
      .UntilClosed();
  server.Start();
  RecordingSession client;
  ASSERT_TRUE(client.Connect(server));
  EXPECT_TRUE(client.session.FtpCommand("FEAT"));
  EXPECT_EQ(client.session.ReplyCode(), 211);
  EXPECT_TRUE(client.session.FtpCommand("NOOP"));  // its own reply, not the tail of FEAT's
  EXPECT_EQ(client.session.ReplyCode(), 200);
  client.session.FtpDisconnect();
  EXPECT_EQ(server.Commands(), (std::vector<std::string>{"USER ftp", "PASS guest", "FEAT", "NOOP"}));
}

TEST(FtpSession, TheFirstLineOfAReplyDecidesItsSuccess) {
  // Each case runs against a new server. The expectations count 150, 226 and 331 as success, and
  // 100, 400, 421, 550, text without a code, a code after a space and an empty line as failure.
  const struct {
    const char* reply;
    bool success;
  } cases[] = {
      {"150 ok", true},  {"226 ok", true},  {"331 ok", true},   {"100 no", false},   {"400 no", false},
      {"421 no", false}, {"550 no", false}, {"Hello", false},   {" 220 no", false},  {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    ScriptedFtpServer server;
    Login(server).Command(c.reply).UntilClosed();
    server.Start();
    RecordingSession client;
    ASSERT_TRUE(client.Connect(server));
    EXPECT_EQ(client.session.FtpCommand("NOOP"), c.success);
    client.session.FtpDisconnect();
  }
}

TEST(FtpSession, LoginFailsOnARefusedGreetingUserOrPassword) {
  // Each script stops at its first refusal: of the greeting, of USER or of PASS. An empty entry
  // adds no step, so the server reads nothing more after the refusal.
  const char* scripts[][3] = {
      {"421 busy", "", ""}, {"220 ready", "530 no", ""}, {"220 ready", "331 pass", "530 wrong"}};
  for (const auto& script : scripts) {
    SCOPED_TRACE(script[0]);
    ScriptedFtpServer server;
    server.Reply(std::string(script[0]) + "\r\n");
    if (*script[1]) server.Command(script[1]);
    if (*script[2]) server.Command(script[2]);
    server.UntilClosed();
    server.Start();
    RecordingSession client;
    EXPECT_FALSE(client.Connect(server));
    EXPECT_FALSE(client.session.Connected());
  }
}

TEST(FtpSession, CommandLinesWithLineBreaksOrTooLongAreNotSent) {
  ScriptedFtpServer server;
  Login(server).Command("200 ok").UntilClosed();
  server.Start();
  RecordingSession client;
  ASSERT_TRUE(client.Connect(server));
  EXPECT_FALSE(client.session.FtpCommand("NOOP\r\nDELE x"));
  // Six characters with a NUL in the middle: "NOOP", NUL, "x".
  EXPECT_FALSE(client.session.FtpCommand(std::string("NOOP\0x", 6)));
  EXPECT_FALSE(client.session.FtpCommand("RETR " + std::string(122, 'n')));  // 129 with CR LF
  EXPECT_TRUE(client.session.FtpCommand("RETR " + std::string(121, 'n')));   // 128 with CR LF
  client.session.FtpDisconnect();
  // None of the rejected lines reaches the server; it records only the RETR with 121 characters of
  // name.
  EXPECT_EQ(server.Commands(), (std::vector<std::string>{"USER ftp", "PASS guest", "RETR " + std::string(121, 'n')}));

  ScriptedFtpServer refused;
  refused.Reply("220 ready\r\n").UntilClosed();
  refused.Start();
  RecordingSession client2;
  client2.session.Port = refused.Port();
  // A line break in the user name fails the login before any complete command line is sent, so the
  // server records none.
  EXPECT_FALSE(client2.session.FtpConnect("127.0.0.1", "ftp\r\nDELE x", "guest"));
  EXPECT_TRUE(refused.Commands().empty());
}

TEST(FtpSession, ListingDropsALastLineWithoutCrLfAndCutsLongLines) {
  const std::string longLine(300, 'L');
  ScriptedFtpServer server;
  // Active mode: FtpOpenData sends PORT, answered "200 PORT ok", and the server's OpenData
  // connects to the address and port that PORT names.
  Login(server)
      .Command("200 PORT ok")
      .Command("150 listing")
      .OpenData()
      .Data("first\r\n" + longLine + "\r\nno end")
      .CloseData()
      .Reply("226 done\r\n")
      .UntilClosed();
  server.Start();
  RecordingSession client;
  ASSERT_TRUE(client.Connect(server));
  ASSERT_TRUE(client.session.FtpOpenData());
  EXPECT_TRUE(client.session.FtpCommand("LIST"));
  EXPECT_TRUE(client.session.FtpAcceptData());
  std::vector<std::string> lines;
  std::string line;
  while (client.session.FtpReadDataLine(line, 255)) lines.push_back(line);
  client.session.FtpCloseData();
  client.session.FtpDisconnect();
  // Expected: the long line cut to its first 255 characters, and the unterminated "no end"
  // dropped.
  EXPECT_EQ(lines, (std::vector<std::string>{"first", std::string(255, 'L')}));
  EXPECT_EQ(client.replyLines.back(), "226 done");  // the completion reply, read by FtpCloseData
  const std::vector<std::string> commands = server.Commands();
  ASSERT_EQ(commands.size(), 4u);
  // USER, PASS, PORT and LIST; the PORT names the loopback address, and its port varies from run
  // to run.
  EXPECT_TRUE(commands[2].starts_with("PORT 127,0,0,1,")) << commands[2];
}

TEST(FtpSession, AnEmptyFileIsCreatedEmptyWithoutProgress) {
  ScratchFolder folder;
  const auto path = folder.Path() / "empty";
  // Old contents first, so that a size of zero shows the file was truncated and not left alone.
  test::WriteFile(path, "old contents");
  ScriptedFtpServer server;
  Login(server).Command("200 PORT ok").Command("150 sending").OpenData().CloseData().Reply("226 done\r\n")
      .UntilClosed();
  server.Start();
  RecordingSession client;
  ASSERT_TRUE(client.Connect(server));
  ASSERT_TRUE(client.session.FtpOpenData());
  ASSERT_TRUE(client.session.FtpCommand("RETR empty"));
  client.session.FtpAcceptData();
  EXPECT_EQ(client.session.FtpReceiveFile(path.string()), FtpFileResult::Received);
  client.session.FtpCloseData();
  client.session.FtpDisconnect();
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
  EXPECT_TRUE(client.progress.empty());
  EXPECT_EQ(client.session.ReceivedByteSum(), 0u);
}

TEST(FtpSession, AFileArrivesWithItsByteSumAndProgress) {
  ScratchFolder folder;
  std::string bytes;
  // 10000 bytes that cycle through byte values; the expected sum is the plain sum of unsigned
  // bytes, as ReceivedByteSum is checked elsewhere.
  for (int i = 0; i < 10000; ++i) bytes += static_cast<char>(i * 7);
  std::uint32_t sum = 0;
  for (const char c : bytes) sum += static_cast<std::uint8_t>(c);
  ScriptedFtpServer server;
  Login(server).Command("200 PORT ok").Command("150 sending").OpenData().Data(bytes).CloseData()
      .Reply("226 done\r\n").UntilClosed();
  server.Start();
  RecordingSession client;
  ASSERT_TRUE(client.Connect(server));
  ASSERT_TRUE(client.session.FtpOpenData());
  ASSERT_TRUE(client.session.FtpCommand("RETR file"));
  client.session.FtpAcceptData();
  EXPECT_EQ(client.session.FtpReceiveFile((folder.Path() / "file").string()), FtpFileResult::Received);
  client.session.FtpCloseData();
  client.session.FtpDisconnect();
  EXPECT_EQ(test::ReadFile(folder.Path() / "file"), bytes);
  EXPECT_EQ(client.session.ReceivedByteSum(), sum);
  EXPECT_EQ(client.session.ReceivedByteCount(), bytes.size());
  ASSERT_FALSE(client.progress.empty());
  EXPECT_EQ(client.progress.back(), 10000);
  // Expected: a progress call at least every 4095 bytes, with a last total equal to the file size.
  for (std::size_t i = 1; i < client.progress.size(); ++i) {
    EXPECT_LE(client.progress[i] - client.progress[i - 1], 4095);
  }
}

TEST(FtpSession, CancelDuringATransferEndsItAndTheNextTransferWorks) {
  ScratchFolder folder;
  ScriptedFtpServer server;
  Login(server)
      .Command("200 PORT ok")
      .Command("150 sending slowly")
      .OpenData()
      .DataDribble(std::string(400, 's'), 10, 20ms)
      .CloseData()
      .Reply("426 aborted\r\n")
      .Command("200 PORT ok")
      .Command("150 sending")
      .OpenData()
      .Data("whole file")
      .CloseData()
      .Reply("226 done\r\n")
      .UntilClosed();
  server.Start();
  RecordingSession client;
  ASSERT_TRUE(client.Connect(server));
  // Cancels once at least 30 bytes have arrived; the partial file stays and is expected to hold
  // between 30 and 399 bytes.
  client.session.OnProgress = [&](std::int32_t total) {
    if (total >= 30) client.session.FtpCancel();
  };
  ASSERT_TRUE(client.session.FtpOpenData());
  ASSERT_TRUE(client.session.FtpCommand("RETR slow"));
  client.session.FtpAcceptData();
  client.session.FtpReceiveFile((folder.Path() / "slow").string());
  client.session.FtpCloseData();
  const auto partial = std::filesystem::file_size(folder.Path() / "slow");
  EXPECT_GE(partial, 30u);
  EXPECT_LT(partial, 400u);

  client.session.OnProgress = {};
  ASSERT_TRUE(client.session.FtpOpenData());
  EXPECT_TRUE(client.session.FtpCommand("RETR next"));
  client.session.FtpAcceptData();
  EXPECT_EQ(client.session.FtpReceiveFile((folder.Path() / "next").string()), FtpFileResult::Received);
  client.session.FtpCloseData();
  client.session.FtpDisconnect();
  EXPECT_EQ(test::ReadFile(folder.Path() / "next"), "whole file");
  const std::vector<std::string> commands = server.Commands();
  // USER, PASS, PORT, RETR slow, PORT and RETR next: the cancel adds no command line of its own,
  // and the session still takes a second transfer.
  ASSERT_EQ(commands.size(), 6u);
  EXPECT_EQ(commands[5], "RETR next");
}

TEST(FtpSession, CancelFromTheIdleRoutineEndsAWaitForAReply) {
  ScriptedFtpServer server;
  server.Pause(1000ms);  // accepts, but says nothing
  server.Start();
  RecordingSession client;
  // Cancels on the fifth idle call while the client waits for the greeting; the connect must then
  // fail within 800 ms, before the server's 1000 ms of silence ends.
  client.session.OnIdle = [&] {
    if (++client.idleCalls == 5) client.session.FtpCancel();
    return false;
  };
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(client.Connect(server));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 800ms);
  EXPECT_GE(client.idleCalls, 5);
}

TEST(FtpSession, PassiveModeConnectsToTheServerWhateverAddressThePasvReplyNames) {
  ScriptedFtpServer server;
  Login(server)
      .Command()
      .PassiveReply("10,9,8,7")
      .OpenData()
      .Command("150 listing")
      .Data("one\r\ntwo\r\n")
      .CloseData()
      .Reply("226 done\r\n")
      .UntilClosed();
  server.Start();
  RecordingSession client;
  client.session.Passive = true;
  ASSERT_TRUE(client.Connect(server));
  ASSERT_TRUE(client.session.FtpOpenData());
  EXPECT_TRUE(client.session.FtpCommand("LIST"));
  client.session.FtpAcceptData();
  std::vector<std::string> lines;
  std::string line;
  while (client.session.FtpReadDataLine(line, 255)) lines.push_back(line);
  client.session.FtpCloseData();
  client.session.FtpDisconnect();
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(server.Commands(), (std::vector<std::string>{"USER ftp", "PASS guest", "PASV", "LIST"}));
}

TEST(FtpSession, AHostNameIsLookedUp) {
  ScriptedFtpServer server;
  Login(server).UntilClosed();
  server.Start();
  RecordingSession client;
  client.session.Port = server.Port();
  EXPECT_TRUE(client.session.FtpConnect("localhost", "ftp", "guest"));
  client.session.FtpDisconnect();
  RecordingSession unknown;
  // The reserved .invalid top-level name never resolves, so the lookup fails and so does the
  // connection.
  EXPECT_FALSE(unknown.session.FtpConnect("no-such-host.invalid", "ftp", "guest"));
}

TEST(FtpSession, NoServerListeningFailsTheConnection) {
  std::uint16_t port = 0;
  {
    ScriptedFtpServer closed;  // takes a port and gives it back
    port = closed.Port();
  }
  RecordingSession client;
  client.session.Port = port;
  EXPECT_FALSE(client.session.FtpConnect("127.0.0.1", "ftp", "guest"));
  // The refused connection is expected to leave a non-zero socket error.
  EXPECT_NE(client.session.LastSocketError(), 0);
}

}  // namespace
}  // namespace kv
