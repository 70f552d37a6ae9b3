/*
 * Turns kvupdate's arguments into one KvupdateCommandLine, which starts as a Run with no folder.
 * Help or version returns at once. Every other argument must be a --program-folder option, and the
 * first problem found returns a usage error that carries its message.
 */
#include "cli/kvupdate/command_line.h"

namespace kv {

namespace {

// The result holds only the UsageError action and its message, so a folder parsed earlier is
// dropped.
KvupdateCommandLine UsageError(std::string error) {
  KvupdateCommandLine parsed;
  parsed.action = KvupdateCommandLine::Action::UsageError;
  parsed.error = std::move(error);
  return parsed;
}

}  // namespace

KvupdateCommandLine ParseKvupdateCommandLine(std::span<const std::string> args) {
  KvupdateCommandLine parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Help and version win only over what comes after them: in "--x --help" the unknown "--x"
    // fails first.
    if (arg == "-h" || arg == "--help") {
      parsed.action = KvupdateCommandLine::Action::Help;
      return parsed;
    }
    if (arg == "--version") {
      parsed.action = KvupdateCommandLine::Action::Version;
      return parsed;
    }
    std::optional<std::string> value;
    if (arg.starts_with("--program-folder=")) {
      value = arg.substr(std::string("--program-folder=").size());
    } else if (arg == "--program-folder") {
      if (i + 1 >= args.size()) return UsageError("option --program-folder needs a value");
      // The next argument is taken as it stands, even when it starts with "-": "--program-folder
      // --help" sets the folder to "--help".
      value = args[++i];
    } else {
      return UsageError(arg.starts_with("-") ? "unknown option " + arg : "unexpected argument " + arg);
    }
    // "--program-folder=" with nothing after it fails with the same message as a missing value.
    if (value->empty()) return UsageError("option --program-folder needs a value");
    // A second folder is refused even when it is the same as the first.
    if (parsed.ProgramFolder) return UsageError("option --program-folder given twice");
    parsed.ProgramFolder = *value;
  }
  return parsed;
}

std::string KvupdateUsage() {
  return "usage: kvupdate [--program-folder DIR]\n"
         "Upgrades the program folder (default: the folder of kvupdate) from the update\n"
         "server named in section [Update] of KARVELON.INI, as the window's update page does.\n"
         "Prints the page's lines. Exit status: 0 upgraded, 1 failed, 2 usage error.\n";
}

}  // namespace kv
