#include "tests/kvscan/kvscan_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace kv::test {

namespace {

std::string ReadAndRemove(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  ::unlink(path.c_str());
  return text.str();
}

}  // namespace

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

KvscanResult RunKvscan(const std::vector<std::string>& args, const std::string& configHome,
                       const std::string& workingFolder, const std::string& stdoutPath) {
  const std::string program = std::string(KV_PROGRAM_DIR) + "/kvscan";
  const std::string outPath = stdoutPath.empty() ? configHome + "/kvscan.out" : stdoutPath;
  const std::string errPath = configHome + "/kvscan.err";

  std::vector<std::string> argvText = {program};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The parent's environment less the variables that pick the settings file.
  std::vector<std::string> envText = {"HOME=" + configHome, "XDG_CONFIG_HOME=" + configHome};
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (!entry.starts_with("HOME=") && !entry.starts_with("XDG_CONFIG_HOME=")) envText.push_back(entry);
  }
  std::vector<char*> env;
  for (std::string& e : envText) env.push_back(e.data());
  env.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
  pid_t pid = 0;
  const int error = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start " + program);

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  KvscanResult result;
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (stdoutPath.empty()) result.out = ReadAndRemove(outPath);
  result.err = ReadAndRemove(errPath);
  return result;
}

}  // namespace kv::test
