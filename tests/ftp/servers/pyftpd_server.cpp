/*
 * Runs pyftpdlib as a child process on loopback, serving Root() to one user, with both standard
 * output and standard error appended to a log file in a scratch folder. The constructor polls that
 * log for the listening line and reads the port from it. Log() rereads the whole file on each
 * call, and the destructor terminates the child and reaps it.
 */
#include "tests/ftp/servers/pyftpd_server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace kv::test {

namespace {

constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kListening = ">>> starting FTP server on 127.0.0.1:";

}  // namespace

PyFtpdServer::PyFtpdServer() {
  const std::string logPath = (work_.Path() / "server.log").string();
  // Port 0 lets the system choose a free port, which is then known only from the log line.
  std::vector<std::string> args = {kPython, "-m", "pyftpdlib", "-i", "127.0.0.1", "-p", "0",
                                   "-d", Root().string(), "-u", kUser, "-P", kPassword};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  pid_t pid = -1;
  const int error = ::posix_spawn(&pid, kPython, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start " + std::string(kPython));
  pid_ = pid;

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string log = Log();
    if (const auto at = log.find(kListening); at != std::string::npos) {
      // std::stoi reads the digits right after the prefix and stops at the first non-digit.
      port_ = static_cast<std::uint16_t>(std::stoi(log.substr(at + std::string(kListening).size())));
      return;
    }
    int status = 0;
    // A child that has already ended will never listen, so the wait stops at once with its log.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("pyftpdlib ended at once (is python3-pyftpdlib installed?):\n" + log);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const std::string log = Log();
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
  throw std::runtime_error("pyftpdlib did not start listening:\n" + log);
}

PyFtpdServer::~PyFtpdServer() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  // Retries the wait when a signal interrupts it, so the child is reaped.
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
}

std::string PyFtpdServer::Log() const {
  std::ifstream in(work_.Path() / "server.log");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace kv::test
