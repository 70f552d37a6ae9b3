// kvresident: the resident scanner, run as root in the foreground (as systemd
// runs it). See docs in packaging/kvresident.8.

#include <poll.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/files/descriptor.h"
#include "platform/paths/paths.h"
#include "resident/daemon/resident_daemon.h"
#include "resident/holds/driver_socket.h"
#include "resident/settings/resident_settings.h"
#include "session/settings/locale_language.h"

namespace {

// Exit code for bad arguments, settings that do not read, a socket path too long for sun_path, or
// a daemon that fails to start.
constexpr int kExitTrouble = 2;
constexpr int kExitNotRunning = 3;  // as `systemctl status` says of a stopped unit
constexpr const char* kDefaultLog = "/var/log/karvelon/resident.log";

// Printed only when an argument is unknown or an option lacks its value; main then exits with
// kExitTrouble.
void Usage() {
  std::fputs(
      "usage: kvresident [--config FILE] [--socket PATH] [--log FILE] [--no-ignore-marks]\n"
      "       kvresident --status [--socket PATH]\n",
      stderr);
}

// Asks the running resident scanner for its status and prints it.
int PrintStatus(const std::string& socketPath) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path must also hold the terminating zero copied below, so a path as long as sun_path
  // itself is refused.
  if (socketPath.size() >= sizeof(address.sun_path)) return kExitTrouble;
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  const kv::Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  // The request is four bytes: the status code first, then zeros.
  const unsigned char code[4] = {static_cast<unsigned char>(kv::kDriverCodeStatus), 0, 0, 0};
  // A failed connect and a short send both count as nothing listening. MSG_NOSIGNAL keeps a closed
  // peer from raising SIGPIPE, because this path runs before main ignores that signal.
  if (::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
      ::send(socket.Get(), code, sizeof(code), MSG_NOSIGNAL) != sizeof(code)) {
    std::printf("not running (nothing listens on %s)\n", socketPath.c_str());
    return kExitNotRunning;
  }
  std::string text;
  char buffer[4096];
  pollfd wait{socket.Get(), POLLIN, 0};
  // The daemon answers at once; a stalled one is not waited for long.
  while (text.size() < (1 << 20) && ::poll(&wait, 1, 2000) == 1) {
    // The loop ends at 1 MiB of text, after 2 seconds of silence, or when the peer closes (0) or
    // fails (negative).
    const ssize_t got = ::recv(socket.Get(), buffer, sizeof(buffer), 0);
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  // The daemon connected but sent nothing before the timeout or the close.
  if (text.empty()) {
    std::printf("not answering (%s)\n", socketPath.c_str());
    return kExitNotRunning;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

}  // namespace

// Arguments are read left to right, so a repeated --config, --socket or --log keeps its last
// value. With --status, only --socket matters.
int main(int argc, char** argv) {
  kv::ResidentOptions options;
  options.SocketPath = kv::kResidentSocketPath;
  options.LogFile = kDefaultLog;
  bool status = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // An option that needs a value but comes last falls through to Usage instead of reading past
    // argv.
    const bool hasValue = i + 1 < argc;
    if (argument == "--config" && hasValue) {
      options.ConfigPath = argv[++i];
    } else if (argument == "--socket" && hasValue) {
      options.SocketPath = argv[++i];
    } else if (argument == "--log" && hasValue) {
      options.LogFile = argv[++i];
    } else if (argument == "--no-ignore-marks") {
      options.UseIgnoreMarks = false;
    } else if (argument == "--status") {
      status = true;
    } else {
      Usage();
      return kExitTrouble;
    }
  }
  if (status) return PrintStatus(options.SocketPath);

  // A write to a closed peer then fails with EPIPE instead of ending the process.
  std::signal(SIGPIPE, SIG_IGN);
  sigset_t signals;
  sigemptyset(&signals);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&signals, signal);
  // Blocked before any thread starts, so that every thread leaves them to the signalfd.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  // The blocked signals become readable data on this descriptor, which is handed to daemon.Run.
  const kv::Descriptor signalFd(::signalfd(-1, &signals, SFD_CLOEXEC));

  // Without previous settings to keep, a file that does not read is no start.
  const kv::ResidentSettingsResult read = kv::ReadResidentSettings(options.ConfigPath);
  if (!read.Settings) {
    std::fprintf(stderr, "kvresident: %s\n", read.Problem.c_str());
    return kExitTrouble;
  }
  options.Settings = *read.Settings;
  options.Language = kv::LanguageOfEnvironment();
  try {
    // If ProgramFolder throws, the fixed folder below is used instead.
    options.DefaultProgramFolder = kv::ProgramFolder();
  } catch (const std::exception&) {
    options.DefaultProgramFolder = "/opt/karvelon/";
  }
  // An empty log path (--log "") skips this. A failure to create the folder is ignored here.
  if (!options.LogFile.empty()) {
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(options.LogFile).parent_path(), ignored);
  }
  kv::ResidentDaemon daemon(std::move(options));
  // Start returns an empty string on success, or else the problem, which is printed before exiting
  // with kExitTrouble.
  if (const std::string problem = daemon.Start(); !problem.empty()) {
    std::fprintf(stderr, "kvresident: %s\n", problem.c_str());
    return kExitTrouble;
  }
  // Run's result becomes the process exit code.
  return daemon.Run(signalFd.Get());
}
