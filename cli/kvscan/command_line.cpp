/*
 * Turns kvscan's arguments into a ParsedCommandLine in one left-to-right pass. Each argument is
 * taken as an entry, the end of options, a flag, or an option whose value follows after "=" or as
 * the next argument. The first problem found ends the parse as a usage error. Later repeats of -f,
 * -l, -j and --log replace earlier values, while a second action is refused. UsageText gives the
 * --help text and takes the folder depth limit from the scan driver.
 */
#include "cli/kvscan/command_line.h"

#include <charconv>

#include "scan/driver/scan_driver.h"

namespace kv {

namespace {

// The highest number -l accepts; ParseLanguage checks against 1 to this.
constexpr int kLanguageCount = 5;

using Action = ParsedCommandLine::Action;

// Arguments are left empty, so a caller reads only the message in error.
ParsedCommandLine UsageError(std::string error) {
  ParsedCommandLine parsed;
  parsed.action = Action::UsageError;
  parsed.error = std::move(error);
  return parsed;
}

// The whole text must be a decimal number from 1 to kLanguageCount. "2" gives 2. "2x" stops short
// of the end, "+2" and " 2" are not parsed by from_chars, "6" is out of range, and a number too
// big for an int sets an error. Each of these gives nullopt.
std::optional<int> ParseLanguage(const std::string& text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > kLanguageCount) {
    return std::nullopt;
  }
  return value;
}

// The extension of --rename, without its dot: one name's worth of letters, no
// folder.
std::optional<std::string> ParseExtension(std::string text) {
  // Only one leading dot goes: ".txt" gives "txt", "..x" gives ".x", and "." becomes empty and is
  // refused below.
  if (text.starts_with('.')) text.erase(0, 1);
  // ".." has become "." by now and is refused here, as is anything holding a slash.
  if (text.empty() || text == "." || text.find('/') != std::string::npos) return std::nullopt;
  return text;
}

// The same whole-text check as ParseLanguage, on an unsigned. "8" gives 8, "0" and "65" fall
// outside 1 to kMaxJobs, and "-1" is no number for an unsigned from_chars.
std::optional<unsigned> ParseJobs(const std::string& text) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > kMaxJobs) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

ParsedCommandLine ParseCommandLine(std::span<const std::string> args) {
  ParsedCommandLine parsed;
  parsed.action = Action::Scan;
  KvscanArguments& out = parsed.arguments;
  bool optionsEnded = false;
  bool versionAsked = false;

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // After "--" every argument is an entry, and so are a lone "-" and anything not starting with
    // "-". They are kept as typed and in order, duplicates included.
    if (optionsEnded || arg == "-" || !arg.starts_with('-')) {
      out.Entries.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // Returns at once with empty arguments, so options after it are not checked; an error in an
    // earlier option has already been returned.
    if (arg == "-h" || arg == "--help") return {Action::Help, {}, {}};
    // The version names the signatures of the program folder, so the options
    // around it still count.
    if (arg == "--version") {
      // Only remembered here: the action becomes Version after the loop, so a usage error anywhere
      // still wins.
      versionAsked = true;
      continue;
    }
    if (arg == "--no-archives") {
      out.CheckArchives = false;
      continue;
    }
    if (arg == "--no-subfolders") {
      out.CheckSubfolders = false;
      continue;
    }
    if (arg == "--all-files") {
      out.AllFiles = true;
      continue;
    }
    if (arg == "--delete" || arg == "--clean") {
      // Any second action is refused, even the same one twice; a set out.Action marks that one was
      // already given.
      if (out.Action) return UsageError("only one of --copy-to, --move-to, --delete, --rename and --clean may be given");
      out.Action = ActionRequest{};
      out.Action->Action = arg == "--delete" ? InfectedFileAction::Delete : InfectedFileAction::Clean;
      continue;
    }

    // The options with a value: "-f DIR", "--program-folder DIR", "--program-folder=DIR".
    std::string name = arg;
    std::optional<std::string> value;
    // Only long forms split, at the first "=". "--log=a=b" gives name "--log" and value "a=b".
    // "-f=DIR" and "--no-archives=x" keep their whole text as the name and end as unknown options.
    if (const std::size_t equals = arg.find('='); arg.starts_with("--") && equals != std::string::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    }
    const bool isFolder = name == "-f" || name == "--program-folder";
    const bool isLanguage = name == "-l" || name == "--language";
    const bool isLog = name == "--log";
    const bool isJobs = name == "-j" || name == "--jobs";
    const bool isCopy = name == "--copy-to";
    const bool isMove = name == "--move-to";
    const bool isRename = name == "--rename";
    if (!isFolder && !isLanguage && !isLog && !isJobs && !isCopy && !isMove && !isRename) {
      return UsageError("unknown option " + arg);
    }
    if (!value) {
      // The next argument is the value whatever it looks like. "-f -x" sets the folder to "-x",
      // and "--log --" makes "--" the log file rather than the end of options.
      if (i + 1 >= args.size()) return UsageError("option " + name + " needs a value");
      value = args[++i];
    }
    // An empty value, as from "--log=", is refused like a missing one.
    if (value->empty()) return UsageError("option " + name + " needs a value");
    if (isCopy || isMove || isRename) {
      if (out.Action) return UsageError("only one of --copy-to, --move-to, --delete, --rename and --clean may be given");
      out.Action = ActionRequest{};
      if (isRename) {
        out.Action->Action = InfectedFileAction::ChangeExtension;
        // The stored extension is ParseExtension's result, without its leading dot.
        const std::optional<std::string> extension = ParseExtension(*value);
        if (!extension) return UsageError("the extension of --rename is a file name's end, not " + *value);
        out.Action->NewExtension = *extension;
      } else {
        out.Action->Action = isCopy ? InfectedFileAction::Copy : InfectedFileAction::Move;
        // Stored as typed; whether the folder exists is not checked here.
        out.Action->DestinationFolder = *value;
      }
    } else if (isFolder) {
      out.ProgramFolder = *value;
    } else if (isLog) {
      out.LogFile = *value;
    } else if (isJobs) {
      // Stores and tests in one step; nullopt means the text failed ParseJobs.
      if (!(out.Jobs = ParseJobs(*value))) {
        return UsageError("the number of jobs is a number from 1 to " + std::to_string(kMaxJobs) + ", not " + *value);
      }
    } else if (!(out.Language = ParseLanguage(*value))) {
      return UsageError("the language is a number from 1 to 5, not " + *value);
    }
  }
  // --version outranks a scan even when entries were given; they stay in arguments with the other
  // options.
  if (versionAsked) parsed.action = Action::Version;
  // Without --version at least one entry is required.
  if (!versionAsked && out.Entries.empty()) return UsageError("no file or folder to scan");
  return parsed;
}

std::string UsageText() {
  // The adjacent literals join into one, and the depth limit from the scan driver is appended with
  // std::to_string.
  return "Usage: kvscan [OPTION]... [--] ENTRY...\n"
         "Scans files and folders for viruses with the Karvelon engine and writes the\n"
         "report to standard output, one line per report line.\n"
         "\n"
         "Each ENTRY is a file or a folder; a folder that is the root of a mounted file\n"
         "system also has its boot sector checked.\n"
         "\n"
         "  -f, --program-folder DIR  read the signature database and the message\n"
         "                            catalogue from DIR (default: kvscan's own folder)\n"
         "  -l, --language N          report language: 1 Italiano, 2 English,\n"
         "                            3 Francais, 4 Deutsch, 5 Espanol (default: the\n"
         "                            language of the settings file, else 1)\n"
         "  -j, --jobs N              scan the files of a folder with N threads\n"
         "                            (default: one per online processor; -j 1 scans\n"
         "                            on one thread); the report is the same\n"
         "      --no-archives         do not look inside archives met in folders\n"
         "      --no-subfolders       do not enter the subfolders of a folder\n"
         "      --all-files           scan every file of a folder, not only programs,\n"
         "                            documents and archives by their name; archives\n"
         "                            are then also known by their first bytes\n"
         "      --log FILE            also write the report to FILE (CR LF line ends)\n"
         "      --help                show this text\n"
         "      --version             show the version and the signatures in use:\n"
         "                            the shipped ones and the imported set, if any\n"
         "\n"
         "One action on the infected files, done after the scan, as the window's\n"
         "action list does it (an archive that holds an infected member counts as an\n"
         "infected file; a member itself is never acted upon):\n"
         "      --copy-to DIR         copy them into the folder DIR\n"
         "      --move-to DIR         move them into the folder DIR\n"
         "      --delete              delete them\n"
         "      --rename EXT          give them the extension EXT\n"
         "      --clean               remove the macros of documents; hand other files\n"
         "                            to the outside cleaner RTML.EXE of the program folder\n"
         "A copy or a move never replaces a file: when DIR holds the name already, the\n"
         "file gets the first free name of NAME.001 to NAME.999. Each file is reached\n"
         "again from the scanned folder without following a link, and is acted upon\n"
         "only while it is still the file scanned. After the report, one line per\n"
         "file says what was done, as the report window says it (with the path a\n"
         "copy or a move got); why an action failed goes to standard error, and the\n"
         "exit status is then 2.\n"
         "\n"
         "Exit status: 0 nothing found and everything scanned; 1 at least one finding\n"
         "(an infected file, member, archive or system area, or a document with\n"
         "automatic macros), even when something else was not scanned; 2 a usage\n"
         "error, a missing entry, a signature database or message catalogue that\n"
         "cannot be read from the program folder, a report or log file that cannot be\n"
         "written, or, with nothing found, something that was not scanned or not to\n"
         "its end: a file or folder that could not be read, an archive member that\n"
         "was cut short, encrypted or damaged (the reason goes to standard error; the\n"
         "report on standard output is still complete when only the log failed, and\n"
         "names what was not scanned); 130 the scan was\n"
         "interrupted by SIGINT (Ctrl-C) or SIGTERM: the report so far is printed and\n"
         "no temporary file is left behind.\n"
         "\n"
         "A folder nested more than " + std::to_string(kMaxFolderDepth) + " folders below a scanned folder is not\n"
         "entered; it is named on standard error and in the report.\n";
}

}  // namespace kv
