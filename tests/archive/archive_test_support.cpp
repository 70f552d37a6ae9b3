/*
 * Support for the archive tests: finding and running external tools, and reading a container back
 * member by member. RunTool spawns a program with its working folder, stdin, stdout and stderr
 * redirected, then waits for it. ReadAll opens a file, walks the members with Next, and reads each
 * one through a fresh CollectingHook. That hook appends window bytes and flags a window whose
 * offset skips, a First flag that is wrong, or any window after a Last one. ReadAll turns those
 * flags, a member that ended more or less than once, or a window wider than options.WindowSize,
 * into an error marker on the member.
 */
#include "tests/archive/archive_test_support.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/files/file_reads.h"

// Passed to posix_spawnp so each spawned tool inherits the test's environment.
extern char** environ;

namespace kv::test {

bool HaveTool(const std::string& tool) {
  const char* path = std::getenv("PATH");
  // With PATH unset the search falls back to /usr/bin and /bin.
  std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    // Empty entries, as in "a::b", are skipped rather than read as the current folder.
    if (!folder.empty() && ::access((folder + "/" + tool).c_str(), X_OK) == 0) return true;
  }
  return false;
}

bool RunTool(const std::string& folder, const std::vector<std::string>& argv, const std::string& output,
             const std::string& input) {
  std::vector<char*> args;
  // posix_spawnp takes non-const pointers; the strings in argv stay alive until the spawn returns.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  // Without an input file stdin is /dev/null, so a tool that reads stdin gets end of file at once.
  posix_spawn_file_actions_addopen(&actions, 0, input.empty() ? "/dev/null" : input.c_str(), O_RDONLY, 0);
  const std::string out = output.empty() ? "/dev/null" : output;
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The actions are destroyed before this check so they are released on both paths.
  if (rc != 0) return false;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return false;
  // A tool killed by a signal counts as failure, as does any nonzero exit.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool CollectingHook::FlushWindow(const ZipWindow& window) {
  // The window must start where the collected bytes end, for example Offset 2000 after two
  // 1000-byte windows. First must be set on the first window and only there, and nothing may
  // follow a Last window.
  if (window.Offset != bytes.size() || window.First != (windows == 0) || sawLast) orderBroken = true;
  bytes.append(reinterpret_cast<const char*>(window.Data), window.Count);
  ++windows;
  if (window.Count > maxWindow) maxWindow = window.Count;
  sawLast = window.Last;
  // Returning false asks the reader to stop. With stopAfter 5000 and 1000-byte windows, the fifth
  // window returns false.
  return bytes.size() < stopAfter_;
}

ReadAllResult ReadAll(const std::string& path, const ArchiveReadOptions& options) {
  ReadAllResult result;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // When the file cannot be opened, the result keeps its defaults: OpenStatus NotAnArchive and no
  // members.
  if (fd < 0) return result;
  auto opened = ArchiveReader::Open(fd, path, options);
  result.OpenStatus = opened.Status;
  result.Error = opened.Error;
  if (opened.Reader) {
    ArchiveReader& reader = *opened.Reader;
    for (;;) {
      ReadBack back;
      const ArchiveStatus next = reader.Next(back.Member);
      if (next != ArchiveStatus::Ok) {
        result.EndStatus = next;
        // The reader's error is kept only when the walk ended with something other than End.
        if (next != ArchiveStatus::End) result.Error = reader.Error();
        break;
      }
      // Each member gets a new hook, so counts and order checks start again from zero.
      CollectingHook hook;
      back.Status = reader.ReadMember(hook);
      back.Error = reader.Error();
      back.Bytes = hook.bytes;
      back.SawLast = hook.sawLast;
      // The marker goes into Error, so a test that expects an empty Error also catches a broken
      // window order.
      if (hook.orderBroken || hook.ends != 1 || hook.maxWindow > options.WindowSize) back.Error += " [window order broken]";
      result.Members.push_back(std::move(back));
    }
  }
  ::close(fd);
  return result;
}

}  // namespace kv::test
