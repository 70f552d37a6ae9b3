/*
 * Starts a program with posix_spawn in a new session of its own and returns at once. It reports
 * whether the program started, its pid, or the spawn error.
 */
#include "platform/process/start_detached.h"

#include <spawn.h>

extern char** environ;

namespace kv {

DetachedStart StartDetached(const std::vector<std::string>& argv, const std::string& workingFolder) {
  DetachedStart result;
  // An empty argument vector has no program to start, so it reports EINVAL.
  if (argv.empty()) {
    result.Error = EINVAL;
    return result;
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // POSIX_SPAWN_SETSID makes the child the leader of a new session, detached from the starter's
  // controlling terminal.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);

  pid_t pid = -1;
  const int error = ::posix_spawn(&pid, argv[0].c_str(), &actions, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    result.Error = error;
    return result;
  }
  result.Started = true;
  result.Pid = pid;
  return result;
}

}  // namespace kv
