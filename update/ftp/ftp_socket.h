#pragma once
// The socket calls of the FTP client: IPv4 TCP over non-blocking POSIX
// sockets, where every wait goes through the session's FtpWaiter.

#include <netinet/in.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/files/descriptor.h"
#include "update/ftp/ftp_byte_stream.h"
#include "update/ftp/ftp_waiter.h"

namespace kv {

// The outcome of a socket step; `error` is the system's code of a failure
// (kFtpCancelError when the user cancelled).
struct SocketResult {
  Descriptor fd;
  int error = 0;
  bool cancelled = false;
};

// A dotted IPv4 address gives its four bytes; any other text is looked up
// (IPv4 only) and the first address of the answer is taken. The lookup runs in
// the background while the waiter's idle routine is called; a cancel abandons
// it. nullopt for an unknown name or a cancel.
std::optional<in_addr> ResolveIpv4(const std::string& host, FtpWaiter& waiter, int& error);

// Connects a TCP socket to address:port. When the wait for the connection is
// cancelled, the socket is handed back anyway with `cancelled` set: the cancel
// mark stays, and the first read on it ends at once.
SocketResult ConnectTcp(in_addr address, std::uint16_t port, FtpWaiter& waiter);

// A socket bound to `local` with a port the system chooses, listening with a
// backlog of 1; `port` receives the port.
SocketResult ListenTcp(in_addr local, std::uint16_t& port);

// Accepts one connection whose peer is `expectedPeer`. A connection from any
// other address is closed at once and the wait goes on, so no third party can
// slip its bytes into a transfer. A cancel ends the wait (the mark stays), and
// so does the waiter's time-out, counted from the call (ETIMEDOUT).
SocketResult AcceptFrom(int listening, in_addr expectedPeer, FtpWaiter& waiter);

// Sends all of `bytes`; false when the connection failed or the wait was
// cancelled (the mark stays), with the code in `error`.
bool SendAll(int fd, std::span<const std::uint8_t> bytes, FtpWaiter& waiter, int& error);

// The local address of a connected socket.
std::optional<in_addr> LocalAddress(int fd);

// The byte source of a connected socket. A receive that may wait and finds
// the cancel mark set is refused at once and clears the mark; a receive whose
// wait is cancelled ends the same way.
class FtpSocketSource : public FtpByteSource {
 public:
  FtpSocketSource(const Descriptor& fd, FtpWaiter& waiter) : fd_(fd), waiter_(waiter) {}
  FtpReceived Receive(std::span<std::uint8_t> into, bool mayWait) override;

 private:
  const Descriptor& fd_;
  FtpWaiter& waiter_;
};

}  // namespace kv
