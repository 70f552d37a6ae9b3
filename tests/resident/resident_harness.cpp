/*
 * Gives each resident-scanner test its own tmpfs and a kvresident child process to drive. The test
 * process enters a private mount namespace once. Each harness then mounts a tmpfs under its
 * scratch folder and starts a watchdog thread. Start writes the settings, forks the daemon with
 * stdout on a pipe and stderr in a file, and waits for "ready". Status talks to the daemon's
 * socket directly, and StatusCommand goes through a second kvresident process. The destructor
 * kills and reaps the daemon, checks its stderr for sanitizer reports and detaches the mount.
 */
#include "tests/resident/resident_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "tests/support/files/whole_files.h"

namespace kv::test {

namespace {

// Entered once per test process: every tmpfs mounted after it is seen by
// this process and its children only.
std::optional<std::string> EnterPrivateNamespace() {
  // The lambda runs only on the first call, through the function-local static; later calls return
  // the same answer without unsharing again. Root is checked first because both unshare and mount
  // need it.
  static std::optional<std::string> problem = []() -> std::optional<std::string> {
    if (::geteuid() != 0) return "needs root (fanotify and mount)";
    if (::unshare(CLONE_NEWNS) != 0) return std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
    // Marking / recursively private right after unshare keeps mounts made here from propagating
    // back to the parent namespace, and keeps outside mounts from appearing here.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return std::string("making / private: ") + std::strerror(errno);
    }
    return std::nullopt;
  }();
  return problem;
}

// Both the daemon started by Start and the --status client in StatusCommand run this one binary.
std::string ProgramPath() { return std::string(KV_PROGRAM_DIR) + "/kvresident"; }

}  // namespace

// Calling it is also what enters the namespace, so it has to run before any harness mounts;
// otherwise the tmpfs would land in the shared namespace.
std::optional<std::string> ResidentTestsUnavailable() { return EnterPrivateNamespace(); }

ResidentHarness::ResidentHarness() {
  // pop_back drops the trailing slash of the folder path, because mount and umount2 take the bare
  // directory; root_ adds it back below.
  mountPoint_ = aux_.MakeFolder("tmpfs");
  mountPoint_.pop_back();
  // A failed mount is recorded as a test failure, but construction carries on with the same paths.
  if (::mount("kvtest", mountPoint_.c_str(), "tmpfs", 0, "size=256m,mode=0777") != 0) {
    ADD_FAILURE_AT(__FILE__, __LINE__);
  }
  root_ = mountPoint_ + "/";
  // The watchdog starts last, once the paths are set; from this object it reads only finished_ and
  // daemon_.
  watchdog_ = std::thread([this] { Watch(); });
}

ResidentHarness::~ResidentHarness() {
  // finished_ is set first, so the watchdog loop ends within one 20 ms sleep and does not race the
  // kill and reap below.
  finished_ = true;
  if (daemon_ > 0) {
    ::kill(daemon_, SIGKILL);
    ::waitpid(daemon_, nullptr, 0);
  }
  // The daemon is reaped before the join and before Errors reads the stderr file, so everything
  // the daemon wrote is already in it.
  if (watchdog_.joinable()) watchdog_.join();
  if (readyPipe_ >= 0) ::close(readyPipe_);
  // The daemon runs under the sanitizers too: what they say is a failure.
  const std::string errors = Errors();
  EXPECT_EQ(errors.find("runtime error"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
  ::umount2(mountPoint_.c_str(), MNT_DETACH);
}

void ResidentHarness::Watch() {
  // The bound counts from construction, not from Start, so setup time also counts against
  // kTestBound (90 s).
  const auto end = std::chrono::steady_clock::now() + kTestBound;
  while (!finished_ && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Overrun: the daemon goes, and with it every wait on its marks.
  if (!finished_ && daemon_ > 0) ::kill(daemon_, SIGKILL);
}

// Creates any missing parent folders under the tmpfs and truncates an existing file. The full path
// is returned even when the open failed, so the caller can still name it.
std::string ResidentHarness::Write(const std::string& name, const std::string& bytes, mode_t mode) const {
  const std::string path = root_ + name;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  EXPECT_GE(fd, 0) << path;
  if (fd < 0) return path;
  // The bytes must go out in one write call. The fchmod that follows sets the mode exactly, since
  // the mode given to open is reduced by the process umask.
  EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::fchmod(fd, mode);
  ::close(fd);
  return path;
}

void ResidentHarness::WriteSettings(const std::string& text) const {
  WriteFile(ConfigPath(), text);
}

bool ResidentHarness::Start(const std::string& settings, const std::vector<std::string>& arguments) {
  // The first key always includes this harness's tmpfs, so the caller's text only adds to the
  // section; Start("Threads=2") writes "[Resident]\nInclude=<mount>\nThreads=2".
  WriteSettings("[Resident]\nInclude=" + mountPoint_ + "\n" + settings);
  int pipeFds[2];
  // O_CLOEXEC keeps both pipe ends out of the exec'd program, except the write end that dup2
  // copies onto stdout, because dup2 clears close-on-exec on the new descriptor.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
  const std::string program = ProgramPath();
  std::vector<std::string> words = {program, "--config", ConfigPath(), "--socket", SocketPath(), "--log", LogPath()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into words, so words is complete before any pointer is taken and must outlive the
  // execv.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const std::string errors = aux_ / "stderr";
  daemon_ = ::fork();
  // In the child, the death signal ends the daemon if the test process dies. Stdout becomes the
  // ready pipe and stderr the file that Errors reads, and 127 marks a failed exec.
  if (daemon_ == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::dup2(pipeFds[1], 1);
    const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err >= 0) ::dup2(err, 2);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  // The parent closes its copy of the write end first, so read returns 0 once the daemon exits or
  // closes stdout; that ends the loop early instead of polling to the deadline.
  readyPipe_ = pipeFds[0];
  std::string said;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // "ready\n" may arrive split over several reads, so the search runs over everything gathered so
  // far, for up to 30 s. A 100 ms poll timeout just loops back to the deadline check.
  while (said.find("ready\n") == std::string::npos && std::chrono::steady_clock::now() < end) {
    pollfd wait{readyPipe_, POLLIN, 0};
    if (::poll(&wait, 1, 100) != 1) continue;
    char buffer[64];
    const ssize_t got = ::read(readyPipe_, buffer, sizeof(buffer));
    if (got <= 0) break;
    said.append(buffer, static_cast<std::size_t>(got));
  }
  // Returns false on timeout, or on EOF or a read error before the word; the daemon is then left
  // running until the destructor kills it.
  return said.find("ready\n") != std::string::npos;
}

// Polls with WNOHANG every 10 ms. Once the daemon is reaped, daemon_ becomes -1, so Kill and the
// destructor leave that pid alone. A signal death maps to 128 plus the signal, so SIGTERM gives
// 143.
int ResidentHarness::WaitForExit(std::chrono::milliseconds bound) {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    if (::waitpid(daemon_, &status, WNOHANG) == daemon_) {
      daemon_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

void ResidentHarness::Kill(int signal) const {
  if (daemon_ > 0) ::kill(daemon_, signal);
}

// Empty when no daemon was started, since only the child creates the stderr file.
std::string ResidentHarness::Errors() const { return Exists(aux_ / "stderr") ? ReadFile(aux_ / "stderr") : ""; }
std::string ResidentHarness::Log() const { return Exists(LogPath()) ? ReadFile(LogPath()) : ""; }

// exitStatus stays -1 when the pipe cannot be made, when the client dies by a signal, or when it
// cannot be reaped.
std::string ResidentHarness::StatusCommand(int& exitStatus) const {
  int pipeFds[2];
  exitStatus = -1;
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {};
  std::string program = ProgramPath();
  std::string flag = "--status";
  std::string socketFlag = "--socket";
  std::string socket = SocketPath();
  char* argv[] = {program.data(), flag.data(), socketFlag.data(), socket.data(), nullptr};
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipeFds[1], 1);
    ::execv(program.c_str(), argv);
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  std::string output;
  char buffer[4096];
  pollfd wait{pipeFds[0], POLLIN, 0};
  // Each poll waits up to 10 s. Reading ends on EOF when the client exits, on a read error, or
  // after 10 s with nothing to read.
  while (::poll(&wait, 1, 10000) == 1) {
    const ssize_t got = ::read(pipeFds[0], buffer, sizeof(buffer));
    if (got <= 0) break;
    output.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipeFds[0]);
  int status = 0;
  // The blocking waitpid comes only after the pipe has been drained and closed, so a client
  // writing more than the pipe holds cannot stall against it.
  if (::waitpid(child, &status, 0) == child && WIFEXITED(status)) exitStatus = WEXITSTATUS(status);
  return output;
}

// Connects to the socket, sends the fixed four-byte request, then gathers whatever arrives until
// the peer closes or 2 s pass without data.
std::string ResidentHarness::Status() const {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = SocketPath();
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const unsigned char code[4] = {4, 0, 0, 0};
  std::string text;
  // MSG_NOSIGNAL turns a closed peer into an error return rather than a SIGPIPE that would end the
  // test process. A failed connect or a short send leaves text empty.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
      ::send(fd, code, sizeof(code), MSG_NOSIGNAL) == sizeof(code)) {
    pollfd wait{fd, POLLIN, 0};
    char buffer[4096];
    while (::poll(&wait, 1, 2000) == 1) {
      const ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
      if (got <= 0) break;
      text.append(buffer, static_cast<std::size_t>(got));
    }
  }
  ::close(fd);
  return text;
}

// The leading "\n" lets the first line match like the others. The wanted text must sit between
// newlines, so "Files: 1" matches neither inside "Files: 10" nor as the tail of a longer line. A
// last line without a newline never matches.
bool ResidentHarness::WaitForStatusLine(const std::string& wanted, std::chrono::milliseconds bound) const {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (std::chrono::steady_clock::now() < end) {
    if (("\n" + Status()).find("\n" + wanted + "\n") != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

int OpenError(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

// The child gets a death signal so it cannot outlive the test, and it leaves through _exit, which
// skips the exit handlers inherited from the parent. The parent polls every 5 ms; past bound it
// kills and reaps the child before returning -1.
int InChild(const std::function<int()>& body, std::chrono::milliseconds bound) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::_exit(body());
  }
  const auto end = std::chrono::steady_clock::now() + bound;
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  return -1;
}

}  // namespace kv::test
