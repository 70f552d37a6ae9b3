#pragma once
// kvscan's command line:
//
//   kvscan [-f|--program-folder DIR] [-l|--language N] [-j|--jobs N]
//          [--no-archives] [--no-subfolders] [--all-files] [--log FILE]
//          [--copy-to DIR | --move-to DIR | --delete | --rename EXT | --clean]
//          [--] ENTRY...
//
// Options take their value as the next argument or after "=" (long forms).
// "--" ends the options, so an entry may begin with "-". With --version the
// other options are parsed (the program folder counts) and entries are not
// needed.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "actions/entry_action.h"

namespace kv {

// The most scanning threads -j takes: more than any disk keeps busy, and few
// enough that the files waiting for them (four open descriptors a thread) stay
// far below the usual limit of 1,024 descriptors.
inline constexpr unsigned kMaxJobs = 64;

struct KvscanArguments {
  std::optional<std::string> ProgramFolder;
  std::optional<int> Language;  // 1 to 5
  std::optional<unsigned> Jobs;  // 1 to kMaxJobs; default: the online cores
  bool CheckArchives = true;
  bool CheckSubfolders = true;
  bool AllFiles = false;  // every file of a folder, not only the listed extensions
  std::optional<std::string> LogFile;
  // The action on the infected files after the scan, the window's: for copy
  // and move DestinationFolder is the folder as given, for a rename
  // NewExtension the extension without its dot.
  std::optional<ActionRequest> Action;
  std::vector<std::string> Entries;
};

struct ParsedCommandLine {
  enum class Action { Scan, Help, Version, UsageError };
  Action action = Action::UsageError;
  KvscanArguments arguments;
  std::string error;  // for a usage error: what was wrong
};

// `args` are the arguments after the program name.
ParsedCommandLine ParseCommandLine(std::span<const std::string> args);

// The text of --help.
std::string UsageText();

}  // namespace kv
