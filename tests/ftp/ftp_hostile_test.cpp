// A hostile or broken server: lines without end, floods, endless files,
// connections cut in the middle, a third party on the data port. The client
// must end every call, keep its memory bounded and keep calling the idle
// routine.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/ftp/servers/scripted_ftp_server.h"
#include "tests/support/files/scratch_folder.h"
#include "update/ftp/ftp_reply_reader.h"
#include "update/ftp/ftp_session.h"

namespace kv {
namespace {

using test::ScriptedFtpServer;
using test::ScratchFolder;
using namespace std::chrono_literals;

// Sends the greeting, then answers the next two commands with 331 and 230, which are the two
// replies FtpConnect needs to report a successful login.
ScriptedFtpServer& Login(ScriptedFtpServer& server) {
  return server.Reply("220 ready\r\n").Command("331 password please").Command("230 logged in");
}

// Wraps a session and counts every reply line it reports through OnReplyLine, recording the
// longest one. This lets a test bound what the session handed out without looking at its buffers.
struct Client {
  FtpSession session;
  std::size_t replyLines = 0;
  std::size_t longestLine = 0;
  Client() {
    session.OnReplyLine = [this] {
      std::string line;
      // The limit of 2000 is above the 1024-byte cut of the line reader, so longestLine shows the
      // session's own cut and not a cut made by this callback.
      session.FtpLastReplyLine(line, 2000);
      ++replyLines;
      longestLine = std::max(longestLine, line.size());
    };
  }
  // The port has to be set on the session before FtpConnect, which takes only the host and the
  // credentials.
  bool Connect(const ScriptedFtpServer& server) {
    session.Port = server.Port();
    return session.FtpConnect("127.0.0.1", "ftp", "guest");
  }
};

TEST(FtpHostileServer, AGreetingThatNeverEndsItsLineIsCutAndJudged) {
  ScriptedFtpServer server;
  // The same text is sent again and again with no CR LF, so only a length cut can ever end a line.
  server.ReplyForever("220 no line end in sight ");
  server.Start();
  Client client;
  // The greeting's first 1024 bytes begin with 220; the next piece, taken as
  // the reply to USER, begins with a blank and fails the login.
  EXPECT_FALSE(client.Connect(server));
  // 1024 is the piece size that the line reader in ftp_lines_test also checks.
  EXPECT_EQ(client.longestLine, 1024u);
  client.session.FtpDisconnect();
}

TEST(FtpHostileServer, AnEndlessMultiLineReplyEndsAfterTheLineLimit) {
  ScriptedFtpServer server;
  // STAT is taken and then answered by continuation lines that never end, since no line carrying
  // "211 " ever comes.
  Login(server).Command().ReplyForever("211-more and more\r\n");
  server.Start();
  Client client;
  ASSERT_TRUE(client.Connect(server));
  const std::size_t before = client.replyLines;
  client.session.FtpCommand("STAT");
  // The count is taken from the value before STAT, so the lines of the login do not use up the
  // limit.
  EXPECT_LE(client.replyLines - before, static_cast<std::size_t>(kFtpReplyLineLimit));
  client.session.FtpDisconnect();
}

TEST(FtpHostileServer, AnEndlessFileStopsAtTheSizeLimit) {
  ScratchFolder folder;
  ScriptedFtpServer server;
  // The data connection sends for ever. The close and the 426 reply are reached only once the
  // client stops reading.
  Login(server).Command("200 PORT ok").Command("150 here").OpenData().DataForever().CloseData()
      .Reply("426 broken\r\n").UntilClosed();
  server.Start();
  Client client;
  ASSERT_TRUE(client.Connect(server));
  ASSERT_TRUE(client.session.FtpOpenData());
  ASSERT_TRUE(client.session.FtpCommand("RETR upgrade.zip"));
  client.session.FtpAcceptData();
  const auto path = folder.Path() / "upgrade.zip";
  // 5000 is the size limit passed to this call, and TooLarge is the result expected when it is
  // reached.
  EXPECT_EQ(client.session.FtpReceiveFile(path.string(), 5000), FtpFileResult::TooLarge);
  client.session.FtpCloseData();
  client.session.FtpDisconnect();
  // Both the file on disk and the session's own count of bytes must stay within the limit.
  EXPECT_LE(std::filesystem::file_size(path), 5000u);
  EXPECT_LE(client.session.ReceivedByteCount(), 5000u);
}

TEST(FtpHostileServer, AnEndlessFileWithoutLimitKeepsTheIdleRoutineRunningAndCanBeCancelled) {
  ScratchFolder folder;
  ScriptedFtpServer server;
  Login(server).Command("200 PORT ok").Command("150 here").OpenData().DataForever().CloseData().UntilClosed();
  server.Start();
  Client client;
  int idleCalls = 0;
  // The third idle call cancels. Since no size limit is given, this cancel is the only thing that
  // can end the receive.
  client.session.OnIdle = [&] {
    if (++idleCalls == 3) client.session.FtpCancel();
    return false;
  };
  ASSERT_TRUE(client.Connect(server));
  // Reset after the login, so that only the idle calls made during the transfer are counted.
  idleCalls = 0;
  ASSERT_TRUE(client.session.FtpOpenData());
  client.session.FtpCommand("RETR big");
  client.session.FtpAcceptData();
  const auto start = std::chrono::steady_clock::now();
  client.session.FtpReceiveFile((folder.Path() / "big").string());
  // The bound shows that the cancel ended the receive rather than the stream running out.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_GE(idleCalls, 3);
  client.session.FtpDisconnect();
}

TEST(FtpHostileServer, ConnectionsCutInTheMiddleEndEveryCall) {
  ScratchFolder folder;
  ScriptedFtpServer server;
  // The data connection carries 12 bytes and then both connections close.
  Login(server).Command("200 PORT ok").Command("150 here").OpenData().Data("part of a fi").CloseData()
      .CloseControl();
  server.Start();
  Client client;
  ASSERT_TRUE(client.Connect(server));
  ASSERT_TRUE(client.session.FtpOpenData());
  ASSERT_TRUE(client.session.FtpCommand("RETR file"));
  client.session.FtpAcceptData();
  client.session.FtpReceiveFile((folder.Path() / "file").string());
  client.session.FtpCloseData();  // the completion reply never comes: the stream has ended
  // The bytes that arrived before the cut are kept in the file.
  EXPECT_EQ(test::ReadFile(folder.Path() / "file"), "part of a fi");
  // The control connection has closed, so the command fails instead of waiting for a reply.
  EXPECT_FALSE(client.session.FtpCommand("QUIT"));
  client.session.FtpDisconnect();
}

TEST(FtpHostileServer, AServerThatNeverConnectsBackIsLeftWithCancel) {
  ScriptedFtpServer server;
  Login(server).Command("200 PORT ok").Command("150 I will not connect").UntilClosed();
  server.Start();
  Client client;
  ASSERT_TRUE(client.Connect(server));
  // The server never connects back, so cancelling on the tenth idle call is what ends the wait for
  // the data connection.
  int idleCalls = 0;
  client.session.OnIdle = [&] {
    if (++idleCalls == 10) client.session.FtpCancel();
    return false;
  };
  ASSERT_TRUE(client.session.FtpOpenData());
  client.session.FtpCommand("RETR file");
  EXPECT_TRUE(client.session.FtpAcceptData());
  std::string line;
  EXPECT_FALSE(client.session.FtpReadDataLine(line, 255));  // the data ends at once
  // Replaced before closing the data connection, so the wait for the completion reply is cancelled
  // on its first idle call.
  client.session.OnIdle = [&] {
    client.session.FtpCancel();  // and do not wait for the completion reply either
    return false;
  };
  client.session.FtpCloseData();
  client.session.FtpDisconnect();
}

TEST(FtpHostileServer, ADataConnectionFromAnotherHostIsDropped) {
  ScriptedFtpServer server;
  Login(server)
      .Command("200 PORT ok")
      .OpenDataFrom("127.0.0.2")
      .Data("from a third party\r\n")
      .CloseData()
      .Command("150 here")
      .OpenData()
      .Data("from the server\r\n")
      .CloseData()
      .Reply("226 done\r\n")
      .UntilClosed();
  server.Start();
  Client client;
  ASSERT_TRUE(client.Connect(server));
  ASSERT_TRUE(client.session.FtpOpenData());
  client.session.FtpCommand("LIST");
  client.session.FtpAcceptData();
  std::string line;
  std::vector<std::string> lines;
  while (client.session.FtpReadDataLine(line, 255)) lines.push_back(line);
  client.session.FtpCloseData();
  client.session.FtpDisconnect();
  // Only the line from the server's address reached the reader, and FtpReadDataLine gave it back
  // without its CR LF.
  EXPECT_EQ(lines, (std::vector<std::string>{"from the server"}));
}

TEST(FtpHostileServer, EveryWaitOnASilentServerEndsAtTheTimeOut) {
  // Each server falls silent at a different wait: the greeting, a reply, the
  // data connection it never opens, and a transfer that stops half-way.
  const struct {
    const char* name;
    std::function<void(ScriptedFtpServer&)> script;
    bool loggedIn;
    FtpFileResult file;
  } cases[] = {
      {"no greeting", [](ScriptedFtpServer& s) { s.Pause(8000ms); }, false, FtpFileResult::Refused},
      {"no reply to PASS",
       [](ScriptedFtpServer& s) { s.Reply("220 ready\r\n").Command("331 password please").Command().Pause(8000ms); },
       false, FtpFileResult::Refused},
      {"no data connection",
       [](ScriptedFtpServer& s) { Login(s).Command("200 PORT ok").Command("200 binary").Command("150 soon").Pause(8000ms); },
       true, FtpFileResult::Cut},
      {"a transfer that stalls",
       [](ScriptedFtpServer& s) {
         Login(s).Command("200 PORT ok").Command("200 binary").Command("150 here").OpenData().Data("part").Pause(8000ms);
       },
       true, FtpFileResult::Cut},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    ScriptedFtpServer server;
    c.script(server);
    server.Start();
    Client client;
    // The 300 ms timeout is far below the server's 8000 ms pauses, so every case can only end by
    // timing out.
    client.session.Timeout = 300ms;
    const auto start = std::chrono::steady_clock::now();

    const bool loggedIn = client.Connect(server);
    // A retrieve is tried only after a login. When the login fails, the case records Refused in
    // its place.
    const FtpFileResult file =
        loggedIn ? client.session.Retrieve("file", (folder.Path() / "file").string()) : FtpFileResult::Refused;

    EXPECT_LT(std::chrono::steady_clock::now() - start, 6s);  // the server would have waited 8 s
    EXPECT_EQ(loggedIn, c.loggedIn);
    EXPECT_EQ(file, c.file);
    // Every case must report a timeout, so each call ended because of the timeout and not because
    // a connection closed.
    EXPECT_TRUE(client.session.TimedOut());
    client.session.FtpDisconnect();
  }
}

}  // namespace
}  // namespace kv
