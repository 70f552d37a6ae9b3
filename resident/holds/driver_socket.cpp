/*
 * Accepts connections on a non-blocking Unix socket and holds each in a waiting list until its
 * 4-byte code arrives, then hands it out as a DriverRequest with the peer's pid, uid and, when the
 * kernel gives one, pidfd. Serve never blocks, so it is called whenever the listener or a waiting
 * connection is readable; WaitingFds and HasWaiting tell the caller which connections to watch.
 * The destructor removes the socket file only when Listen succeeded.
 */
#include "resident/holds/driver_socket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace kv {

namespace {

#ifndef SO_PEERPIDFD
#define SO_PEERPIDFD 77
#endif

constexpr std::size_t kMaxWaiting = 64;
constexpr auto kSilenceLimit = std::chrono::seconds(1);

std::error_code LastError() { return {errno, std::generic_category()}; }

}  // namespace

DriverSocket::~DriverSocket() {
  if (listener_.IsOpen() && !path_.empty()) ::unlink(path_.c_str());
}

std::error_code DriverSocket::Listen(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // An empty path is refused, and so is one that would not fit with its terminating NUL, which the
  // copy below includes.
  if (path.empty() || path.size() >= sizeof(address.sun_path)) return std::make_error_code(std::errc::filename_too_long);
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  if (error) return error;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!socket.IsOpen()) return LastError();
  ::unlink(path.c_str());
  if (::bind(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) return LastError();
  // Every user may hold off for their own scans.
  if (::chmod(path.c_str(), 0666) != 0 || ::listen(socket.Get(), 64) != 0) return LastError();
  listener_ = std::move(socket);
  path_ = path;
  return {};
}

std::vector<int> DriverSocket::WaitingFds() const {
  std::vector<int> fds;
  for (const Waiting& waiting : waiting_) fds.push_back(waiting.Connection.Get());
  return fds;
}

std::vector<DriverRequest> DriverSocket::Serve() {
  // One timestamp serves the whole pass: new connections start their second of silence from it,
  // and older ones are measured against it.
  const auto now = std::chrono::steady_clock::now();
  for (;;) {
    Descriptor connection(::accept4(listener_.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (!connection.IsOpen()) break;
    // A flood of silent connections costs a bounded list: the oldest goes.
    if (waiting_.size() >= kMaxWaiting) waiting_.erase(waiting_.begin());
    waiting_.push_back({std::move(connection), now});
  }
  std::vector<DriverRequest> requests;
  std::vector<Waiting> still;
  for (Waiting& waiting : waiting_) {
    unsigned char bytes[4];
    // Peeking leaves a partial code in the socket; only when all 4 bytes are there are they read,
    // so a code sent in pieces is gathered across calls.
    const ssize_t got = ::recv(waiting.Connection.Get(), bytes, sizeof(bytes), MSG_PEEK | MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (now - waiting.Since < kSilenceLimit) still.push_back(std::move(waiting));
      continue;
    }
    // Zero bytes (the peer closed) or an error drops the connection; 1 to 3 bytes keep it waiting
    // until its second runs out.
    if (got != static_cast<ssize_t>(sizeof(bytes))) {
      if (got > 0 && now - waiting.Since < kSilenceLimit) still.push_back(std::move(waiting));
      continue;
    }
    static_cast<void>(::recv(waiting.Connection.Get(), bytes, sizeof(bytes), MSG_DONTWAIT));
    DriverRequest request;
    // Little-endian: the bytes 01 00 00 00 give code 1, a hold.
    request.Code = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
    ucred peer{};
    socklen_t length = sizeof(peer);
    // Without the peer's credentials the request cannot be tied to a process, so the connection is
    // dropped.
    if (::getsockopt(waiting.Connection.Get(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) continue;
    request.Pid = peer.pid;
    request.Uid = peer.uid;
    int pidfd = -1;
    length = sizeof(pidfd);
    if (::getsockopt(waiting.Connection.Get(), SOL_SOCKET, SO_PEERPIDFD, &pidfd, &length) == 0) request.Pidfd.Reset(pidfd);
    request.Connection = std::move(waiting.Connection);
    requests.push_back(std::move(request));
  }
  waiting_ = std::move(still);
  return requests;
}

bool SendWithoutWaiting(int fd, const std::string& text) {
  return ::send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT) == static_cast<ssize_t>(text.size());
}

}  // namespace kv
