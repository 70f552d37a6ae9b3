#pragma once
// Runs a built program as a real process with its own HOME and
// XDG_CONFIG_HOME, and collects its exit status and output.

#include <string>
#include <vector>

namespace kv::test {

struct ProgramRun {
  int exitCode = -1;
  std::string out;
  std::string err;

  // stdout split at "\n".
  std::vector<std::string> Lines() const;
};

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& home);

}  // namespace kv::test
