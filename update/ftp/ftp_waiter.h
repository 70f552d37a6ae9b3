#pragma once
// Waiting on the network without blocking the caller's window.
//
// Every socket of the session is non-blocking. When an operation would have
// to wait, the waiter polls the socket in short slices and calls the idle
// routine between them, so the window handles its events; the idle routine may
// call FtpCancel, which sets the cancel mark and ends the wait. A transfer that
// never has to wait (the bytes keep coming) still calls the idle routine every
// slice, so a fast or endless sender cannot freeze the window either.
//
// The cancel mark is an atomic flag, so FtpCancel may also be called from a
// signal handler.
//
// Every wait also ends on its own once the time-out has passed without the
// socket becoming ready: a server that stops answering (or never answers)
// fails the call instead of holding an unattended kvupdate for ever. Bytes
// that keep coming are progress, so a slow but moving transfer is never cut.

#include <atomic>
#include <chrono>
#include <functional>

namespace kv {

class FtpWaiter {
 public:
  // Returns true when it handled something (the wait then polls again
  // without sleeping), false when there was nothing to do.
  using IdleRoutine = std::function<bool()>;

  enum class Outcome { Ready, Cancelled, Failed };
  using Clock = std::chrono::steady_clock;

  static constexpr std::chrono::milliseconds kDefaultTimeout{60000};

  void SetIdle(IdleRoutine idle) { idle_ = std::move(idle); }

  // How long one wait may go without the socket becoming ready.
  void SetTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }
  std::chrono::milliseconds Timeout() const { return timeout_; }
  // When a wait that starts now must end.
  Clock::time_point Deadline() const { return Clock::now() + timeout_; }
  // A wait has ended by its time-out since the mark was last cleared.
  bool TimedOut() const { return timedOut_; }
  void ClearTimedOut() { timedOut_ = false; }
  // Marks the time-out of a wait that the caller ran itself (a name lookup).
  void MarkTimedOut() { timedOut_ = true; }

  void Cancel() { cancel_.store(true); }
  bool CancelMarked() const { return cancel_.load(); }
  void ClearCancel() { cancel_.store(false); }
  // Clears the mark and tells whether it was set.
  bool TakeCancel() { return cancel_.exchange(false); }

  // Waits until `fd` is ready for `events` (POLLIN, POLLOUT); an error or hang-up
  // of the socket also counts as ready, so the next call on it reports it. A
  // cancel mark, set before or during the wait, ends it with Cancelled and stays
  // set. Failed carries the system's code in `error`: ETIMEDOUT when the
  // deadline (by default the time-out from now) passed first.
  Outcome Wait(int fd, short events, int& error) { return Wait(fd, events, error, Deadline()); }
  Outcome Wait(int fd, short events, int& error, Clock::time_point deadline);

  // Calls the idle routine when the last call is a slice or more ago.
  void IdleWhenDue();

  // For a wait that has no socket to poll: calls the idle routine once, then,
  // when it had nothing to do, sleeps for `sleep` (a time-out of the caller's
  // own wait function, for example) unless `sleep` is given as zero.
  void IdleOnce(const std::function<void(int sliceMs)>& sleep);

 private:
  bool CallIdle();

  IdleRoutine idle_;
  std::chrono::milliseconds timeout_ = kDefaultTimeout;
  bool timedOut_ = false;
  std::atomic<bool> cancel_{false};
  std::chrono::steady_clock::time_point lastIdle_{};
};

}  // namespace kv
