#pragma once
// Starting a program that outlives its starter: the installer starts the
// installed scanner and ends. The program runs from an argument vector (never
// through a shell) in a session of its own, so closing the starter's terminal
// does not end it.

#include <sys/types.h>

#include <string>
#include <vector>

namespace kv {

struct DetachedStart {
  bool Started = false;
  int Error = 0;    // errno-style reason when it could not be started
  pid_t Pid = -1;   // the new process; its parent may reap it, or leave it to init
};

DetachedStart StartDetached(const std::vector<std::string>& argv, const std::string& workingFolder);

}  // namespace kv
