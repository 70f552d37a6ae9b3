/*
 * Serves one scripted FTP session over loopback. The constructor binds a listener on a port the
 * system chooses, Start() runs Play() on a thread, and Play() accepts one control connection and
 * runs each Step in order against a Context that owns the control, data and passive sockets. Steps
 * read command lines through Context::ReadLine, which buffers partial input, and record them under
 * mutex_ for Commands(), which joins the thread first. stop_, set by the destructor, makes the
 * polling waits and repeating steps end.
 */
#include "tests/ftp/servers/scripted_ftp_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

namespace kv::test {

namespace {

// WaitFor polls in 50 ms slices, so 10000 ms allows at most 200 polls before it gives up.
constexpr int kWaitMs = 10000;

bool WaitFor(int fd, short events, const std::atomic<bool>& stop) {
  for (int waited = 0; waited < kWaitMs && !stop.load(); waited += 50) {
    pollfd watched{fd, events, 0};
    if (::poll(&watched, 1, 50) > 0) return true;
  }
  return false;
}

// Binds to port 0 on loopback, then reads the chosen port back through getsockname; any failing
// step throws.
int ListenLocal(std::uint16_t& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof where;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 || ::listen(fd, 4) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&where), &length) != 0) {
    throw std::runtime_error("scripted server: cannot listen");
  }
  port = ntohs(where.sin_port);
  return fd;
}

// Gives -1 when there is no listener, on time-out, or once stop_ is set.
int AcceptOne(int listening, const std::atomic<bool>& stop) {
  if (listening < 0 || !WaitFor(listening, POLLIN, stop)) return -1;
  return ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
}

}  // namespace

struct ScriptedFtpServer::Context {
  explicit Context(ScriptedFtpServer& owner) : server(owner) {}

  ScriptedFtpServer& server;
  int control = -1;
  int data = -1;
  int passive = -1;
  bool controlOpen = true;
  std::string pending;  // bytes read from the control connection, not yet a line

  ~Context() {
    for (const int fd : {control, data, passive}) {
      if (fd >= 0) ::close(fd);
    }
  }

  // Loops because send may take only part of the bytes. MSG_NOSIGNAL makes a closed peer fail the
  // send instead of raising SIGPIPE. Returns false on time-out, on failure, or when fd is -1 with
  // bytes still left.
  bool SendAll(int fd, const char* bytes, std::size_t count, bool isData) {
    while (count > 0 && fd >= 0) {
      if (!WaitFor(fd, POLLOUT, server.stop_)) return false;
      const ssize_t n = ::send(fd, bytes, count, MSG_NOSIGNAL);
      if (n <= 0) return false;
      if (isData) server.dataSent_ += static_cast<std::uint64_t>(n);
      bytes += n;
      count -= static_cast<std::size_t>(n);
    }
    return count == 0;
  }

  // One command line without its CR LF; false when the client closed.
  bool ReadLine(std::string& line) {
    for (;;) {
      // A line ends only at CR LF; whatever follows it stays in pending for the next call.
      if (const auto end = pending.find("\r\n"); end != std::string::npos) {
        line = pending.substr(0, end);
        pending.erase(0, end + 2);
        return true;
      }
      if (!controlOpen || !WaitFor(control, POLLIN, server.stop_)) return false;
      char buffer[512];
      const ssize_t n = ::recv(control, buffer, sizeof buffer, 0);
      if (n <= 0) {
        controlOpen = false;
        return false;
      }
      pending.append(buffer, static_cast<std::size_t>(n));
    }
  }

  void Record(const std::string& line) {
    const std::lock_guard lock(server.mutex_);
    server.commands_.push_back(line);
  }

  std::string LastPort() {
    const std::lock_guard lock(server.mutex_);
    // Newest first, so the data connection goes to the most recent PORT.
    for (auto it = server.commands_.rbegin(); it != server.commands_.rend(); ++it) {
      if (it->starts_with("PORT ")) return it->substr(5);
    }
    return {};
  }

  void ConnectActive(const std::string& from = {}) {
    unsigned h[4] = {}, p[2] = {};
    if (std::sscanf(LastPort().c_str(), "%u,%u,%u,%u,%u,%u", &h[0], &h[1], &h[2], &h[3], &p[0], &p[1]) != 6) return;
    data = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // For OpenDataFrom, the given local address is bound as the source before connecting.
    if (!from.empty()) {
      sockaddr_in source{};
      source.sin_family = AF_INET;
      ::inet_pton(AF_INET, from.c_str(), &source.sin_addr);
      ::bind(data, reinterpret_cast<sockaddr*>(&source), sizeof source);
    }
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(h[0] << 24 | h[1] << 16 | h[2] << 8 | h[3]);
    where.sin_port = htons(static_cast<std::uint16_t>(p[0] * 256 + p[1]));
    // A failed connect leaves data at -1, so later Data steps send nothing.
    if (::connect(data, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0) {
      ::close(data);
      data = -1;
    }
  }
};

// The listener exists from construction, so Port() is valid before Start().
ScriptedFtpServer::ScriptedFtpServer() { listening_ = ListenLocal(port_); }

ScriptedFtpServer::~ScriptedFtpServer() {
  // Lets pending waits end at their next poll, so the join does not sit out a whole time-out.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listening_ >= 0) ::close(listening_);
}

ScriptedFtpServer& ScriptedFtpServer::Add(Step step) {
  steps_.push_back(std::move(step));
  return *this;
}

ScriptedFtpServer& ScriptedFtpServer::Reply(std::string bytes) {
  return Add([bytes](Context& c) { c.SendAll(c.control, bytes.data(), bytes.size(), false); });
}

ScriptedFtpServer& ScriptedFtpServer::Command() {
  return Add([](Context& c) {
    std::string line;
    if (c.ReadLine(line)) c.Record(line);
  });
}

ScriptedFtpServer& ScriptedFtpServer::Command(const std::string& reply) { return Command().Reply(reply + "\r\n"); }

ScriptedFtpServer& ScriptedFtpServer::ReplyForever(std::string bytes) {
  return Add([bytes](Context& c) {
    while (!c.server.stop_.load() && c.SendAll(c.control, bytes.data(), bytes.size(), false)) {
    }
  });
}

ScriptedFtpServer& ScriptedFtpServer::PassiveReply(const std::string& address) {
  return Add([address](Context& c) {
    std::uint16_t port = 0;
    c.passive = ListenLocal(port);
    // The port is split into two bytes, so 50000 becomes 195,80. The listener is on loopback
    // whatever address the reply names.
    const std::string reply = "227 Entering Passive Mode (" + address + "," + std::to_string(port / 256) + "," +
                              std::to_string(port % 256) + ").\r\n";
    c.SendAll(c.control, reply.data(), reply.size(), false);
  });
}

ScriptedFtpServer& ScriptedFtpServer::OpenData() {
  return Add([](Context& c) {
    // After PassiveReply, the listener takes one connection and is closed; otherwise the server
    // connects to the last PORT.
    if (c.passive >= 0) {
      c.data = AcceptOne(c.passive, c.server.stop_);
      ::close(c.passive);
      c.passive = -1;
    } else {
      c.ConnectActive();
    }
  });
}

ScriptedFtpServer& ScriptedFtpServer::OpenDataFrom(const std::string& address) {
  return Add([address](Context& c) { c.ConnectActive(address); });
}

ScriptedFtpServer& ScriptedFtpServer::Data(std::string bytes) {
  return Add([bytes](Context& c) { c.SendAll(c.data, bytes.data(), bytes.size(), true); });
}

ScriptedFtpServer& ScriptedFtpServer::DataDribble(std::string bytes, std::size_t piece,
                                                  std::chrono::milliseconds pause) {
  return Add([bytes, piece, pause](Context& c) {
    for (std::size_t at = 0; at < bytes.size() && !c.server.stop_.load(); at += piece) {
      if (!c.SendAll(c.data, bytes.data() + at, std::min(piece, bytes.size() - at), true)) return;
      std::this_thread::sleep_for(pause);
    }
  });
}

ScriptedFtpServer& ScriptedFtpServer::DataForever() {
  return Add([](Context& c) {
    const std::string block(65536, 'x');
    while (!c.server.stop_.load() && c.SendAll(c.data, block.data(), block.size(), true)) {
    }
  });
}

ScriptedFtpServer& ScriptedFtpServer::CloseData() {
  return Add([](Context& c) {
    if (c.data >= 0) ::close(c.data);
    c.data = -1;
  });
}

ScriptedFtpServer& ScriptedFtpServer::Pause(std::chrono::milliseconds pause) {
  // In short steps, so that a test that is over does not wait for the rest.
  return Add([pause](Context& c) {
    const auto end = std::chrono::steady_clock::now() + pause;
    while (!c.server.stop_.load() && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
}

ScriptedFtpServer& ScriptedFtpServer::CloseControl() {
  return Add([](Context& c) {
    ::close(c.control);
    c.control = -1;
    c.controlOpen = false;
  });
}

ScriptedFtpServer& ScriptedFtpServer::UntilClosed() {
  return Add([](Context& c) {
    std::string line;
    while (c.ReadLine(line)) c.Record(line);
  });
}

// The thread reads steps_ without a lock, so every step must be added before Start().
void ScriptedFtpServer::Start() { thread_ = std::thread([this] { Play(); }); }

void ScriptedFtpServer::Play() {
  Context context(*this);
  context.control = AcceptOne(listening_, stop_);
  if (context.control < 0) return;
  for (const Step& step : steps_) {
    if (stop_.load()) break;
    step(context);
  }
}

std::vector<std::string> ScriptedFtpServer::Commands() {
  // Joining first means the list is complete. With UntilClosed last, that happens once the client
  // closes the control connection or a wait times out.
  if (thread_.joinable()) thread_.join();
  const std::lock_guard lock(mutex_);
  return commands_;
}

}  // namespace kv::test
