/*
 * Carries the FTP client's socket work over non-blocking IPv4 TCP: name lookup, connecting,
 * listening for and accepting a data connection, sending and receiving. Each call first tries the
 * system call directly. Only when that call would block does it hand the descriptor to the shared
 * FtpWaiter, which polls in slices, calls the idle routine between them and ends on the cancel
 * mark or the deadline. Results come back as SocketResult (descriptor, system code, cancelled
 * flag) or, for receiving, as FtpReceived. The waiter's cancel and time-out marks are the state
 * these calls share: ResolveIpv4, ConnectTcp, AcceptFrom and SendAll leave the cancel mark set,
 * while FtpSocketSource::Receive clears the mark it reports.
 */
#include "update/ftp/ftp_socket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

namespace kv {

namespace {

// Returns a result that carries only the code, with a default-made descriptor, so a failing step
// hands back no socket.
SocketResult Failure(int error) {
  SocketResult result;
  result.error = error;
  return result;
}

// The socket is non-blocking from its creation, so connect, accept and send return at once and
// every wait goes through the waiter; close-on-exec keeps it out of any program this process
// executes.
Descriptor NewTcpSocket() { return Descriptor(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)); }

// Only the port is converted to network byte order here; the address must already be in network
// order, as inet_pton and getaddrinfo deliver it.
sockaddr_in SocketAddress(in_addr address, std::uint16_t port) {
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_addr = address;
  where.sin_port = htons(port);
  return where;
}

// Waits for a background name lookup, calling the idle routine meanwhile.
// A lookup that is cancelled or outlives the time-out is abandoned; one that
// the resolver can no longer abandon is waited for to its end (the resolver's
// own time-outs end it), since the request lives on this stack until then.
int AwaitLookup(gaicb& request, FtpWaiter& waiter, bool& cancelled) {
  gaicb* list[] = {&request};
  // The deadline is fixed once, so idle calls made during the lookup never push it back.
  const FtpWaiter::Clock::time_point deadline = waiter.Deadline();
  int status = 0;
  while ((status = ::gai_error(&request)) == EAI_INPROGRESS) {
    const bool late = FtpWaiter::Clock::now() >= deadline;
    // The `cancelled` flag makes sure gai_cancel is asked only once; after that the loop just
    // waits for the lookup to end.
    if ((waiter.CancelMarked() || late) && !cancelled) {
      cancelled = true;
      if (late) waiter.MarkTimedOut();
      // EAI_CANCELED means the resolver dropped the request. Any other answer means the resolver
      // still owns the request, so the loop keeps waiting.
      if (::gai_cancel(&request) == EAI_CANCELED) return EAI_CANCELED;
    }
    // The idle routine runs first, and gai_suspend sleeps only when it had nothing to do; a 20 ms
    // slice becomes the timespec {0, 20000000}.
    waiter.IdleOnce([&](int sliceMs) {
      const timespec slice{0, static_cast<long>(sliceMs) * 1000000L};
      ::gai_suspend(list, 1, &slice);
    });
  }
  // The result is 0 on success or the resolver's EAI_ code. A lookup whose cancel was refused may
  // still end with 0, which is why the caller also checks `cancelled`.
  return status;
}

}  // namespace

std::optional<in_addr> ResolveIpv4(const std::string& host, FtpWaiter& waiter, int& error) {
  in_addr address{};
  if (::inet_pton(AF_INET, host.c_str(), &address) == 1) return address;
  // The resolver receives a C string, so an embedded NUL would silently shorten the name; such
  // names and empty ones fail with EINVAL.
  if (host.empty() || host.find('\0') != std::string::npos) {
    error = EINVAL;
    return std::nullopt;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  // The request, the hints and the list all live on this stack, which is why AwaitLookup must not
  // return while the resolver still uses them.
  gaicb request{};
  request.ar_name = host.c_str();
  request.ar_request = &hints;
  gaicb* list[] = {&request};
  // SIGEV_NONE means completion is found by polling gai_error, not announced by a signal or a
  // thread.
  sigevent noSignal{};
  noSignal.sigev_notify = SIGEV_NONE;
  // If the lookup cannot be started, its EAI_ code goes straight into `error`.
  if (const int started = ::getaddrinfo_a(GAI_NOWAIT, list, 1, &noSignal); started != 0) {
    error = started;
    return std::nullopt;
  }
  bool cancelled = false;
  const int status = AwaitLookup(request, waiter, cancelled);
  std::optional<in_addr> found;
  // The answer of a cancelled lookup is ignored, even when it arrived.
  if (status == 0 && !cancelled) {
    for (const addrinfo* a = request.ar_result; a != nullptr; a = a->ai_next) {
      // The length check keeps the cast from reading past a short address.
      if (a->ai_family == AF_INET && a->ai_addrlen >= sizeof(sockaddr_in)) {
        found = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr;
        break;
      }
    }
  }
  // The result list is freed whether or not an address was taken, because a cancelled lookup that
  // finished anyway may still have filled it.
  if (request.ar_result != nullptr) ::freeaddrinfo(request.ar_result);
  // `error` becomes ETIMEDOUT when the time-out mark is set, kFtpCancelError for a user cancel,
  // and otherwise the lookup status. A successful lookup with no IPv4 entry therefore leaves 0.
  if (!found) error = cancelled ? (waiter.TimedOut() ? ETIMEDOUT : kFtpCancelError) : status;
  return found;
}

SocketResult ConnectTcp(in_addr address, std::uint16_t port, FtpWaiter& waiter) {
  SocketResult result;
  result.fd = NewTcpSocket();
  if (!result.fd.IsOpen()) return Failure(errno);
  const sockaddr_in where = SocketAddress(address, port);
  if (::connect(result.fd.Get(), reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0) return result;
  // An interrupted connect goes on in the background just like EINPROGRESS, so both are waited
  // for.
  if (errno != EINPROGRESS && errno != EINTR) return Failure(errno);
  int error = 0;
  switch (waiter.Wait(result.fd.Get(), POLLOUT, error)) {
    case FtpWaiter::Outcome::Cancelled:
      result.cancelled = true;
      result.error = kFtpCancelError;
      return result;
    case FtpWaiter::Outcome::Failed:
      return Failure(error);
    case FtpWaiter::Outcome::Ready:
      break;
  }
  // Writability alone does not mean the connect succeeded. SO_ERROR holds its real outcome
  // (ECONNREFUSED, for example), which is then returned as the failure.
  socklen_t length = sizeof error;
  if (::getsockopt(result.fd.Get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) return Failure(errno);
  if (error != 0) return Failure(error);
  return result;
}

SocketResult ListenTcp(in_addr local, std::uint16_t& port) {
  SocketResult result;
  result.fd = NewTcpSocket();
  if (!result.fd.IsOpen()) return Failure(errno);
  const sockaddr_in where = SocketAddress(local, 0);
  if (::bind(result.fd.Get(), reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0) return Failure(errno);
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  // Only getsockname reveals the port that bind chose. `port` is written only after listen has
  // also succeeded, so the caller's value is untouched on any failure.
  if (::getsockname(result.fd.Get(), reinterpret_cast<sockaddr*>(&bound), &length) != 0) return Failure(errno);
  if (::listen(result.fd.Get(), 1) != 0) return Failure(errno);
  port = ntohs(bound.sin_port);
  return result;
}

SocketResult AcceptFrom(int listening, in_addr expectedPeer, FtpWaiter& waiter) {
  // One deadline for the whole wait: callers that are not the server do not
  // put it off.
  const FtpWaiter::Clock::time_point deadline = waiter.Deadline();
  for (;;) {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    // accept4 makes the new socket non-blocking and close-on-exec in the same call.
    Descriptor fd(::accept4(listening, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (fd.IsOpen()) {
      // Only the IPv4 address is compared, not the peer's port.
      if (peer.sin_family == AF_INET && peer.sin_addr.s_addr == expectedPeer.s_addr) {
        SocketResult result;
        result.fd = std::move(fd);
        return result;
      }
      // Not the server: dropped. A stream of such callers must not keep the
      // window from its events, nor the user from cancelling.
      waiter.IdleWhenDue();
      if (waiter.CancelMarked()) {
        SocketResult result = Failure(kFtpCancelError);
        result.cancelled = true;
        return result;
      }
      // This deadline check runs only after an unwanted caller; the wait below enforces the same
      // deadline through its own argument.
      if (FtpWaiter::Clock::now() >= deadline) {
        waiter.MarkTimedOut();
        return Failure(ETIMEDOUT);
      }
      continue;
    }
    // ECONNABORTED means a caller left before it was taken, so the next one is tried at once.
    if (errno == EINTR || errno == ECONNABORTED) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return Failure(errno);
    int error = 0;
    switch (waiter.Wait(listening, POLLIN, error, deadline)) {
      case FtpWaiter::Outcome::Cancelled: {
        SocketResult result = Failure(kFtpCancelError);
        result.cancelled = true;
        return result;
      }
      case FtpWaiter::Outcome::Failed:
        return Failure(error);
      case FtpWaiter::Outcome::Ready:
        break;
    }
  }
}

bool SendAll(int fd, std::span<const std::uint8_t> bytes, FtpWaiter& waiter, int& error) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // MSG_NOSIGNAL turns a closed peer into the error EPIPE instead of the signal SIGPIPE;
    // MSG_DONTWAIT keeps each send from blocking.
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // A send that took no bytes (n == 0) falls through to the wait, just as EAGAIN does.
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      error = errno;
      return false;
    }
    // Each wait gets a fresh deadline, so the time-out counts from the last progress, not from the
    // start of the send.
    switch (waiter.Wait(fd, POLLOUT, error)) {
      case FtpWaiter::Outcome::Cancelled:
        error = kFtpCancelError;
        return false;
      case FtpWaiter::Outcome::Failed:
        return false;
      case FtpWaiter::Outcome::Ready:
        break;
    }
  }
  return true;
}

std::optional<in_addr> LocalAddress(int fd) {
  sockaddr_in where{};
  socklen_t length = sizeof where;
  // Any family other than IPv4 yields nullopt.
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&where), &length) != 0 || where.sin_family != AF_INET) {
    return std::nullopt;
  }
  return where.sin_addr;
}

FtpReceived FtpSocketSource::Receive(std::span<std::uint8_t> into, bool mayWait) {
  // The mark is checked only when waiting is allowed; a non-waiting receive leaves it for a later
  // waiting one.
  if (mayWait && waiter_.TakeCancel()) return {FtpReceiveStatus::Cancelled, 0, kFtpCancelError};
  for (;;) {
    const ssize_t n = ::recv(fd_.Get(), into.data(), into.size(), MSG_DONTWAIT);
    if (n > 0) {
      // Bytes that keep arriving never reach Wait, so the idle routine is called here instead, at
      // most once per idle slice.
      if (mayWait) waiter_.IdleWhenDue();
      return {FtpReceiveStatus::Data, static_cast<std::size_t>(n), 0};
    }
    // A 0 from recv on a stream means the peer closed the connection in order.
    if (n == 0) return {FtpReceiveStatus::Closed, 0, 0};
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return {FtpReceiveStatus::Failed, 0, errno};
    // A caller that may not wait learns there is nothing yet instead of sleeping.
    if (!mayWait) return {FtpReceiveStatus::WouldWait, 0, 0};
    int error = 0;
    switch (waiter_.Wait(fd_.Get(), POLLIN, error)) {
      case FtpWaiter::Outcome::Cancelled:
        // Unlike the other waits here, Receive clears the mark it reports.
        waiter_.ClearCancel();
        return {FtpReceiveStatus::Cancelled, 0, kFtpCancelError};
      case FtpWaiter::Outcome::Failed:
        return {FtpReceiveStatus::Failed, 0, error};
      case FtpWaiter::Outcome::Ready:
        break;
    }
  }
}

}  // namespace kv
