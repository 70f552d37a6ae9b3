#pragma once
// The command line of the scanner's window: `karvelon [--help] [--] [PATH]...`.
// The paths are made absolute here, against the folder the start was made
// in, because the window that scans them may be another process (the one
// already running), started in another folder.

#include <string>
#include <vector>

namespace kv {

struct WindowCommandLine {
  enum class Action { Window, Help, UsageError };
  Action What = Action::Window;
  // Absolute and without "." and ".." steps; a folder keeps no trailing "/"
  // here (the scan tells folders from files when it reaches them). Given as
  // they were, never checked: a path that is not there is the scan's to name.
  std::vector<std::string> Paths;
  std::string Error;  // for UsageError
};

// `arguments` is the command line less the program's name; `workingFolder`
// an absolute path, or empty when it cannot be told (then only absolute
// paths are taken). "--" ends the options, so a path that starts with "-"
// follows it; a lone "-" is a path. An empty argument is a usage error.
WindowCommandLine ParseWindowCommandLine(const std::vector<std::string>& arguments,
                                         const std::string& workingFolder);

// The text of --help.
const char* WindowUsage();

}  // namespace kv
