#pragma once
// kvupdate's command line:
//
//   kvupdate [--program-folder DIR]
//
// "--program-folder=DIR" works too. There are no other arguments.

#include <optional>
#include <span>
#include <string>

namespace kv {

struct KvupdateCommandLine {
  enum class Action { Run, Help, Version, UsageError };
  Action action = Action::Run;
  std::optional<std::string> ProgramFolder;
  std::string error;  // for a usage error: what was wrong
};

// `args` are the arguments after the program name.
KvupdateCommandLine ParseKvupdateCommandLine(std::span<const std::string> args);

std::string KvupdateUsage();

}  // namespace kv
