#include "cli/kvscan/interruption.h"

#include <signal.h>

#include <atomic>

namespace kv {

namespace {

// Only a lock-free atomic may be set from a signal handler.
std::atomic<bool> interrupted = false;
static_assert(std::atomic<bool>::is_always_lock_free);

void OnInterrupt(int) { interrupted.store(true); }

}  // namespace

void CatchInterruptions() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // The handler goes after its first signal, so a second Ctrl-C still ends a
  // scan stuck in a read the kernel does not give up.
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

bool Interrupted() { return interrupted.load(); }

}  // namespace kv
