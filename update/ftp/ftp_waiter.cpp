#include "update/ftp/ftp_waiter.h"

#include <algorithm>
#include <cerrno>

#include <poll.h>

namespace kv {

namespace {

// Short enough that the window never feels stuck, long enough that an idle
// wait costs next to no processor time.
constexpr int kPollSliceMs = 20;
constexpr auto kIdleSlice = std::chrono::milliseconds(50);

}  // namespace

bool FtpWaiter::CallIdle() {
  lastIdle_ = std::chrono::steady_clock::now();
  return idle_ ? idle_() : false;
}

FtpWaiter::Outcome FtpWaiter::Wait(int fd, short events, int& error, Clock::time_point deadline) {
  bool busy = false;
  for (;;) {
    if (cancel_.load()) return Outcome::Cancelled;
    // A slice at most, and never past the deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    const int slice = busy || left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, kPollSliceMs));
    pollfd watched{fd, events, 0};
    const int ready = ::poll(&watched, 1, slice);
    if (ready > 0) {
      if (watched.revents & POLLNVAL) {
        error = EBADF;
        return Outcome::Failed;
      }
      return Outcome::Ready;
    }
    if (ready < 0 && errno != EINTR) {
      error = errno;
      return Outcome::Failed;
    }
    if (Clock::now() >= deadline) {
      timedOut_ = true;
      error = ETIMEDOUT;
      return Outcome::Failed;
    }
    busy = CallIdle();
  }
}

void FtpWaiter::IdleOnce(const std::function<void(int sliceMs)>& sleep) {
  if (!CallIdle()) sleep(kPollSliceMs);
}

void FtpWaiter::IdleWhenDue() {
  if (std::chrono::steady_clock::now() - lastIdle_ >= kIdleSlice) CallIdle();
}

}  // namespace kv
