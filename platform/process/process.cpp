#include "platform/process/process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

extern char** environ;

namespace kv {

namespace {

// How long one wait lasts before the idle callback gets its turn.
constexpr int kIdleSliceMs = 50;

int OpenProcessFd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

// Waits until the child has ended or the time-out passed; true when it ended.
bool WaitForExit(pid_t pid, std::chrono::milliseconds timeout, const std::function<void()>& idle) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  const int pidfd = OpenProcessFd(pid);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    const int slice = static_cast<int>(std::min<long long>(left.count(), kIdleSliceMs));
    if (pidfd >= 0) {
      pollfd p{pidfd, POLLIN, 0};
      if (::poll(&p, 1, slice) > 0) {
        ::close(pidfd);
        return true;
      }
    } else {
      // Kernels without process descriptors: look now and then.
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG | WNOWAIT) == pid) return true;
      ::usleep(static_cast<useconds_t>(slice) * 1000);
    }
    if (idle) idle();
  }
  if (pidfd >= 0) ::close(pidfd);
  return false;
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& workingFolder,
                         std::chrono::milliseconds timeout, const std::function<void()>& idle) {
  ProcessResult result;
  if (argv.empty()) return result;

  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
  pid_t pid = 0;
  const int error = ::posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // glibc reports a program that cannot be executed (or a working folder that
  // cannot be entered) here, not through the child's exit status.
  if (error != 0) return result;
  result.Started = true;

  if (!WaitForExit(pid, timeout, idle)) {
    ::kill(pid, SIGKILL);
  } else {
    result.Finished = true;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (result.Finished && WIFEXITED(status)) result.ExitCode = WEXITSTATUS(status);
  return result;
}

}  // namespace kv
