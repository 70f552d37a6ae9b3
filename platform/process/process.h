#pragma once
// Starting the outside helper programs that ship in the program folder (the
// sector reader, the cleaner). They are started from an argument vector, never
// through a shell, so a file name can never become part of a command.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace kv {

struct ProcessResult {
  bool Started = false;   // the program could be started at all
  bool Finished = false;  // it ended within the time-out
  int ExitCode = -1;      // its exit status when it ended normally, else -1
};

// How the wait learns that the program ended: by polling a process
// descriptor where the kernel has them (Linux 5.3 and later), else by looking
// now and then. Tests choose Looking to cover the older kernels' road.
enum class ExitWatch { ProcessDescriptor, Looking };

// Runs `argv[0]` with `argv`, in `workingFolder`, in a process group of its
// own, and waits up to `timeout`. When it ends, or at the time-out, the whole
// group is killed, so nothing the program or a child it forked writes later
// can be mistaken for a result (a child that leaves the group escapes). `idle` (may be empty) is called now and then
// while waiting, so a window stays alive.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& workingFolder,
                         std::chrono::milliseconds timeout, const std::function<void()>& idle = {},
                         ExitWatch watch = ExitWatch::ProcessDescriptor);

}  // namespace kv
