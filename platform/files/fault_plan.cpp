/*
 * Keeps the one installed fault plan in a process-wide atomic pointer and decides, call by call,
 * whether a file call fails. The Installed guard sets the pointer and clears it when it goes. The
 * file layer reads it with InstalledFaultPlan before each call and asks Next, which counts the
 * call and returns the errno to inject, or 0.
 */
#include "platform/files/fault_plan.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <stdexcept>

namespace kv {

namespace {

// Read by every file call, from any thread (the scan walks folders with
// several): atomic, though only a single-threaded test ever sets it.
std::atomic<FaultPlan*> installed{nullptr};

}  // namespace

const char* FileCallName(FileCall call) {
  switch (call) {
    case FileCall::Open: return "open";
    case FileCall::Read: return "read";
    case FileCall::Write: return "write";
    case FileCall::Sync: return "fsync";
    case FileCall::Rename: return "rename";
    case FileCall::Link: return "link";
    case FileCall::Unlink: return "unlink";
    case FileCall::Truncate: return "truncate";
    case FileCall::ChangeMode: return "chmod";
    case FileCall::Close: return "close";
  }
  // Reached only for a value outside the enumeration.
  return "?";
}

const char* FaultKindName(FaultKind kind) {
  switch (kind) {
    case FaultKind::IoError: return "EIO";
    case FaultKind::NoSpace: return "ENOSPC";
    case FaultKind::Interrupted: return "EINTR";
    case FaultKind::ShortWrite: return "short write";
    case FaultKind::Killed: return "SIGKILL";
  }
  return "?";
}

FaultPlan::Installed::Installed(FaultPlan& plan) {
  FaultPlan* none = nullptr;
  // Succeeds only when no plan is installed, so a second guard throws instead of replacing the
  // first plan and its count.
  if (!installed.compare_exchange_strong(none, &plan)) throw std::logic_error("a fault plan is already installed");
}

FaultPlan::Installed::~Installed() { installed.store(nullptr); }

FaultPlan* InstalledFaultPlan() noexcept { return installed.load(std::memory_order_relaxed); }

// After push_back, calls_.size() is this call's number from 1, so failAt_ 0 never matches. With
// failAt_ 3, for example, an open, a read and a write make the write fail.
int FaultPlan::Next(FileCall call, bool& shortWrite) {
  calls_.push_back(call);
  shortWrite = false;
  if (calls_.size() != failAt_) return 0;
  switch (kind_) {
    case FaultKind::IoError: fired_ = true; return EIO;
    case FaultKind::NoSpace: fired_ = true; return ENOSPC;
    case FaultKind::Interrupted: fired_ = true; return EINTR;
    // Planned on a call that is not a write, nothing happens and fired_ stays false. The count
    // only grows, so the plan never fires later.
    case FaultKind::ShortWrite:
      fired_ = call == FileCall::Write;
      shortWrite = fired_;
      return 0;
    case FaultKind::Killed:
      ::raise(SIGKILL);
      return 0;
  }
  return 0;
}

}  // namespace kv
