#include "session/commandline/window_command_line.h"

#include <filesystem>

namespace kv {

namespace {

std::string AbsolutePath(const std::string& path, const std::string& workingFolder) {
  std::filesystem::path whole = path.front() == '/' ? std::filesystem::path(path)
                                                    : std::filesystem::path(workingFolder) / path;
  std::string text = whole.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

WindowCommandLine ParseWindowCommandLine(const std::vector<std::string>& arguments,
                                         const std::string& workingFolder) {
  WindowCommandLine parsed;
  bool options = true;
  for (const std::string& argument : arguments) {
    if (options && argument == "--") {
      options = false;
      continue;
    }
    if (options && (argument == "--help" || argument == "-h")) {
      parsed.What = WindowCommandLine::Action::Help;
      continue;
    }
    if (options && argument.size() > 1 && argument.front() == '-') {
      return {WindowCommandLine::Action::UsageError, {},
              "unknown option '" + argument + "' (put a path that starts with '-' after '--')"};
    }
    if (argument.empty()) return {WindowCommandLine::Action::UsageError, {}, "an empty path"};
    if (argument.front() != '/' && workingFolder.empty())
      return {WindowCommandLine::Action::UsageError, {}, "'" + argument + "': the current folder cannot be told"};
    parsed.Paths.push_back(AbsolutePath(argument, workingFolder));
  }
  if (parsed.What == WindowCommandLine::Action::Help) parsed.Paths.clear();
  return parsed;
}

const char* WindowUsage() {
  return "Usage: karvelon [--] [PATH]...\n"
         "       karvelon --help\n"
         "\n"
         "Starts Karvelon's window. With PATHs (files or folders), the window scans\n"
         "exactly those as one run: its report, log, question and actions are those of\n"
         "any scan, and a PATH that does not exist is named in the report. When the\n"
         "window is already running, the PATHs are handed to it and this start ends;\n"
         "the window comes to the front. Relative PATHs are taken from the folder this\n"
         "start was made in. A PATH that starts with '-' goes after '--'.\n"
         "The desktop notification of findings is for the schedule's and internet\n"
         "mode's scans only: a scan asked for here shows its question in the window.\n"
         "\n"
         "Qt's own options are not read here; use its environment variables instead\n"
         "(QT_QPA_PLATFORM, QT_SCALE_FACTOR, ...).\n"
         "\n"
         "  -h, --help  show this text and end\n";
}

}  // namespace kv
