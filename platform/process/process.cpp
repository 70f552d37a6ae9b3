#include "platform/process/process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/files/descriptor.h"

extern char** environ;

namespace kv {

namespace {

// How long one wait lasts before the idle callback gets its turn.
constexpr int kIdleSliceMs = 50;

int OpenProcessFd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

// True once the child has ended. WNOWAIT leaves it to be reaped by the caller,
// which then reads its exit status; waitpid refuses WNOWAIT, waitid takes it.
bool HasEnded(pid_t pid) {
  siginfo_t info{};
  int result;
  do {
    result = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
  } while (result < 0 && errno == EINTR);
  // With WNOHANG a child still running leaves si_pid at 0.
  return result == 0 && info.si_pid == pid;
}

// Waits until the child has ended or the time-out passed; true when it ended.
bool WaitForExit(pid_t pid, std::chrono::milliseconds timeout, const std::function<void()>& idle,
                 ExitWatch watch) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Kernels without process descriptors: look now and then instead.
  const Descriptor pidfd(watch == ExitWatch::ProcessDescriptor ? OpenProcessFd(pid) : -1);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    const int slice = static_cast<int>(std::min<long long>(left.count(), kIdleSliceMs));
    if (pidfd.IsOpen()) {
      pollfd p{pidfd.Get(), POLLIN, 0};
      if (::poll(&p, 1, slice) > 0) return true;
    } else {
      if (HasEnded(pid)) return true;
      ::usleep(static_cast<useconds_t>(slice) * 1000);
    }
    if (idle) idle();
  }
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& workingFolder,
                         std::chrono::milliseconds timeout, const std::function<void()>& idle, ExitWatch watch) {
  ProcessResult result;
  if (argv.empty()) return result;

  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
  // A process group of its own (its id is the child's pid), so that whatever
  // the helper forks can be ended with it.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = 0;
  const int error = ::posix_spawn(&pid, argv[0].c_str(), &actions, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // glibc reports a program that cannot be executed (or a working folder that
  // cannot be entered) here, not through the child's exit status.
  if (error != 0) return result;
  result.Started = true;

  result.Finished = WaitForExit(pid, timeout, idle, watch);
  // The whole group goes, also after a helper that ended in time: a child it
  // left running could still change the file after its result was taken. The
  // group id cannot be reused before the leader is reaped below.
  ::kill(-pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (result.Finished && WIFEXITED(status)) result.ExitCode = WEXITSTATUS(status);
  return result;
}

}  // namespace kv
