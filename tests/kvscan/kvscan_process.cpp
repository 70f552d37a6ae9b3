/*
 * Starts the built kvscan as a child process with posix_spawn, with stdin from /dev/null and
 * stdout and stderr sent to files, and turns its end into a KvscanResult. The constructor builds
 * argv and an environment in which HOME and XDG_CONFIG_HOME point at the given settings folder,
 * and the parent's home and locale variables are dropped. Wait reaps the child, then reads and
 * deletes the captured files. The destructor kills and reaps a child that was never waited for.
 * RunKvscan starts a process and waits for it at once.
 */
#include "tests/kvscan/kvscan_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>

// The parent's environment, copied into the child's less the variables the constructor sets
// itself.
extern char** environ;

namespace kv::test {

namespace {

// Reads the whole file as raw bytes and then unlinks it, so a capture file does not outlive the
// result that holds its text.
std::string ReadAndRemove(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  ::unlink(path.c_str());
  return text.str();
}

}  // namespace

// Splits at each '\n'; a final '\n' adds no empty line, and an empty out gives no lines. Example:
// "a\n\nb\n" gives "a", "", "b" (start 0→2→3→5, and 5 is the size).
std::vector<std::string> KvscanResult::Lines() const {
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  while (start < out.size()) {
    const auto end = out.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(out.substr(start));
      break;
    }
    lines.push_back(out.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

KvscanProcess::KvscanProcess(KvscanStart start) : start_(std::move(start)) {
  // A full path: posix_spawn, unlike posix_spawnp, does no PATH search.
  const std::string program = std::string(KV_PROGRAM_DIR) + "/kvscan";
  // The default capture file lives in configHome, which must therefore exist and be writable; Wait
  // reads back only this default file.
  outPath_ = start_.stdoutPath.empty() ? start_.configHome + "/kvscan.out" : start_.stdoutPath;
  errPath_ = start_.configHome + "/kvscan.err";

  std::vector<std::string> argvText = {program};
  argvText.insert(argvText.end(), start_.args.begin(), start_.args.end());
  std::vector<char*> argv;
  // The char pointers point into argvText's strings, which must stay unchanged until posix_spawn
  // has copied them.
  for (std::string& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The parent's environment less the variables that pick the settings file
  // and the language.
  std::vector<std::string> envText = {"HOME=" + start_.configHome, "XDG_CONFIG_HOME=" + start_.configHome};
  // Only the five names below are taken out of the parent's entries, so a name in environment that
  // the parent also sets appears twice, the given one first.
  envText.insert(envText.end(), start_.environment.begin(), start_.environment.end());
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool chosenHere = false;
    // Each prefix includes the '=', so for example "LANGUAGE=..." is not caught by "LANG=".
    for (const char* name : {"HOME=", "XDG_CONFIG_HOME=", "LC_ALL=", "LC_MESSAGES=", "LANG="}) {
      chosenHere = chosenHere || entry.starts_with(name);
    }
    if (!chosenHere) envText.push_back(entry);
  }
  std::vector<char*> env;
  for (std::string& e : envText) env.push_back(e.data());
  env.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // File actions run in the order added, so both capture files are opened before the change of
  // folder below, and a relative path for them resolves from the test's folder. O_TRUNC clears a
  // file left by an earlier run.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (!start_.workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, start_.workingFolder.c_str());
  pid_t pid = 0;
  // posix_spawn returns an error number rather than setting errno.
  const int error = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start " + program);
  // Set only after a successful start, so the destructor and Wait act only on a real child.
  pid_ = pid;
}

KvscanProcess::~KvscanProcess() {
  // A child already reaped by Wait is left alone; otherwise it is killed and reaped, and its
  // captured files are removed with the dropped result.
  if (pid_ < 0) return;
  ::kill(pid_, SIGKILL);
  static_cast<void>(Wait());
}

// Sends the signal without waiting; Wait then reports the outcome.
void KvscanProcess::Signal(int signal) const { ::kill(pid_, signal); }

KvscanResult KvscanProcess::Wait() {
  int status = 0;
  // A wait interrupted by a signal to the test itself is retried.
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  KvscanResult result;
  // A signalled end maps to 128 + the signal number: SIGINT (2) gives 130, SIGKILL (9) gives 137.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // A stdout file given by the caller is left in place and not read.
  if (start_.stdoutPath.empty()) result.out = ReadAndRemove(outPath_);
  result.err = ReadAndRemove(errPath_);
  return result;
}

KvscanResult RunKvscan(const std::vector<std::string>& args, const std::string& configHome,
                       const std::string& workingFolder, const std::string& stdoutPath,
                       const std::string& lang) {
  std::vector<std::string> environment;
  // With lang empty the child has no LANG, LC_ALL or LC_MESSAGES at all, since the parent's copies
  // are filtered out.
  if (!lang.empty()) environment.push_back("LANG=" + lang);
  // The temporary is waited for before its destructor runs, so the destructor finds pid_ at -1 and
  // does nothing.
  return KvscanProcess({args, configHome, workingFolder, stdoutPath, environment}).Wait();
}

}  // namespace kv::test
