/*
 * Starts a program under posix_spawn and returns its exit code with everything it wrote to stdout
 * and stderr. HOME and XDG_CONFIG_HOME point at the given folder, the rest of the test's
 * environment is passed on, and stdin reads /dev/null. The output goes to two files in a scratch
 * folder, which are read back once the child has been waited for. Lines splits the captured stdout
 * for tests that compare whole lines.
 */
#include "tests/kvupdate/program_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "tests/support/files/scratch_folder.h"

extern char** environ;

namespace kv::test {

// Splits on '\n' and keeps any '\r'. A final newline adds no empty line, and empty output gives
// none: for example "a\n\nb\n" gives "a", "", "b".
std::vector<std::string> ProgramRun::Lines() const {
  std::vector<std::string> lines;
  std::string::size_type start = 0;
  while (start < out.size()) {
    auto end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    lines.push_back(out.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& home) {
  ScratchFolder outputs;
  const std::string outPath = (outputs.Path() / "out").string();
  const std::string errPath = (outputs.Path() / "err").string();
  std::vector<std::string> argvText = {program};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into argvText's strings, so argvText must stay alive until posix_spawn has
  // returned.
  for (std::string& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The two home variables come first, and their inherited entries are dropped, so the child sees
  // exactly one of each.
  std::vector<std::string> envText = {"HOME=" + home, "XDG_CONFIG_HOME=" + home};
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
  // The capture files are created or emptied for each run and readable by their owner only.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int error = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn reports failure through its return value; a program that cannot be started becomes
  // an exception, not an exit code.
  if (error != 0) throw std::runtime_error("cannot start " + program);
  int status = 0;
  // A wait interrupted by a signal is retried until the child's status is collected.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ProgramRun run;
  // A child ended by a signal rather than an exit gets -1, a value no exit status can take.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = ReadFile(outPath);
  run.err = ReadFile(errPath);
  return run;
}

}  // namespace kv::test
