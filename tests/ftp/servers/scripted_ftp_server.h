#pragma once
// A small FTP server for byte-level tests: it plays back a script on one
// control connection and records every command line it receives. The script
// is built before Start() and played on a thread of its own; every wait of
// the server has a time-out, so a client fault fails a test instead of
// hanging it.
//
//   ScriptedFtpServer server;
//   server.Reply("220 ready\r\n").Command("331 password please").Command("230 in")
//         .Command("200 PORT ok").Command("150 here it comes").OpenData()
//         .Data("bytes").CloseData().Reply("226 done\r\n").UntilClosed();
//   server.Start();
//   ... the client under test talks to 127.0.0.1:server.Port() ...
//   EXPECT_EQ(server.Commands(), (std::vector<std::string>{"USER ftp", ...}));

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kv::test {

class ScriptedFtpServer {
 public:
  ScriptedFtpServer();
  ~ScriptedFtpServer();
  ScriptedFtpServer(const ScriptedFtpServer&) = delete;
  ScriptedFtpServer& operator=(const ScriptedFtpServer&) = delete;

  std::uint16_t Port() const { return port_; }

  // Steps of the script, played in order after the client connected.
  ScriptedFtpServer& Reply(std::string bytes);           // sent as it is on the control connection
  ScriptedFtpServer& Command();                          // reads and records one command line
  ScriptedFtpServer& Command(const std::string& reply);  // reads one, then sends reply + CR LF
  ScriptedFtpServer& ReplyForever(std::string bytes);    // sends bytes again and again until the client goes
  // Opens a passive listener and answers "227 Entering Passive Mode (address,p1,p2)".
  ScriptedFtpServer& PassiveReply(const std::string& address = "127,0,0,1");
  // The data connection: to the port of the last PORT command, or, after
  // PassiveReply, the client's connection to the passive listener.
  ScriptedFtpServer& OpenData();
  // A data connection to the port of the last PORT command from another local
  // address (a third party on the same machine, say "127.0.0.2").
  ScriptedFtpServer& OpenDataFrom(const std::string& address);
  ScriptedFtpServer& Data(std::string bytes);
  // Sends bytes in pieces of `piece` bytes with a pause after each.
  ScriptedFtpServer& DataDribble(std::string bytes, std::size_t piece, std::chrono::milliseconds pause);
  ScriptedFtpServer& DataForever();  // until the client closes the data connection
  ScriptedFtpServer& CloseData();
  ScriptedFtpServer& Pause(std::chrono::milliseconds pause);
  ScriptedFtpServer& CloseControl();
  // Records commands until the client closes the control connection.
  ScriptedFtpServer& UntilClosed();

  void Start();
  // Waits for the script to end, then gives every command line received
  // (without CR LF) in order.
  std::vector<std::string> Commands();
  // Bytes sent on data connections so far.
  std::uint64_t DataBytesSent() const { return dataSent_.load(); }

 private:
  struct Context;
  using Step = std::function<void(Context&)>;
  ScriptedFtpServer& Add(Step step);
  void Play();

  int listening_ = -1;
  std::uint16_t port_ = 0;
  std::vector<Step> steps_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> dataSent_{0};
  std::mutex mutex_;
  std::vector<std::string> commands_;
};

}  // namespace kv::test
