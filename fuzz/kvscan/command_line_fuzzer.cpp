// Feeds arbitrary argument vectors to kvscan's command line parser: the input
// cut at NUL bytes, an argument each. Besides the sanitizers' findings it stops
// on any broken promise:
//   - a scan without entries, a language outside 1 to 5, an option value that
//     is empty, or a usage error without its reason;
//   - the arguments of a scan, written out again in the long "--name=value"
//     form or in the short form with separate values, do not parse to the same
//     arguments.

#include <cstdint>
#include <string>
#include <vector>

#include "cli/kvscan/command_line.h"
#include "fuzz/support/fuzz_support.h"

namespace {

using kv::fuzz::Require;
using Action = kv::ParsedCommandLine::Action;

std::vector<std::string> Arguments(std::string_view input) {
  std::vector<std::string> args;
  while (!input.empty() && args.size() < 256) {
    const std::size_t end = std::min(input.find('\0'), input.size());
    args.emplace_back(input.substr(0, end));
    input.remove_prefix(std::min(end + 1, input.size()));
  }
  return args;
}

std::vector<std::string> Written(const kv::KvscanArguments& parsed, bool longForm) {
  std::vector<std::string> args;
  const auto option = [&](const char* shortName, const char* longName, const std::string& value) {
    if (longForm) {
      args.push_back(std::string(longName) + "=" + value);
    } else {
      args.push_back(shortName);
      args.push_back(value);
    }
  };
  if (parsed.ProgramFolder) option("-f", "--program-folder", *parsed.ProgramFolder);
  if (parsed.Language) option("-l", "--language", std::to_string(*parsed.Language));
  if (parsed.LogFile) option("--log", "--log", *parsed.LogFile);
  if (!parsed.CheckArchives) args.push_back("--no-archives");
  if (!parsed.CheckSubfolders) args.push_back("--no-subfolders");
  if (parsed.AllFiles) args.push_back("--all-files");
  args.push_back("--");
  args.insert(args.end(), parsed.Entries.begin(), parsed.Entries.end());
  return args;
}

bool Same(const kv::KvscanArguments& a, const kv::KvscanArguments& b) {
  return a.ProgramFolder == b.ProgramFolder && a.Language == b.Language && a.CheckArchives == b.CheckArchives &&
         a.CheckSubfolders == b.CheckSubfolders && a.AllFiles == b.AllFiles && a.LogFile == b.LogFile && a.Entries == b.Entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> args = Arguments(kv::fuzz::AsText({data, size}));
  const kv::ParsedCommandLine parsed = kv::ParseCommandLine(args);
  if (parsed.action == Action::UsageError) Require(!parsed.error.empty());
  if (parsed.action != Action::Scan) return 0;

  const kv::KvscanArguments& scan = parsed.arguments;
  Require(!scan.Entries.empty());
  Require(!scan.Language || (*scan.Language >= 1 && *scan.Language <= 5));
  Require(!scan.ProgramFolder || !scan.ProgramFolder->empty());
  Require(!scan.LogFile || !scan.LogFile->empty());
  for (const bool longForm : {true, false}) {
    const kv::ParsedCommandLine again = kv::ParseCommandLine(Written(scan, longForm));
    Require(again.action == Action::Scan && Same(again.arguments, scan));
  }
  return 0;
}
