// kvscan: the headless scanner. It turns the command line into a scan setup,
// refuses what cannot be scanned before anything is, and runs the scan.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/message_catalogue.h"
#include "session/settings/locale_language.h"
#include "session/settings/settings.h"
#include "cli/kvscan/command_line.h"
#include "cli/kvscan/interruption.h"
#include "cli/kvscan/kvscan_run.h"
#include "engine/signature_database.h"
#include "platform/paths/paths.h"
#include "scan/filescan/temporary_folder.h"
#include "scan/imported/signature_description.h"

namespace {

using namespace kv;

int Trouble(const std::string& message) {
  std::fprintf(stderr, "kvscan: %s\n", message.c_str());
  return kExitTrouble;
}

std::string AsFolder(std::string path) {
  if (!path.ends_with('/')) path += '/';
  return path;
}

// Why the database in `folder` cannot be used, or empty when it can.
std::string DatabaseProblem(const std::string& folder) {
  SignatureDatabase database;
  switch (database.LoadSignatures(folder)) {
    case LoadResult::Ok:
      break;
    case LoadResult::CannotOpen:
      return "Matrix.DLL or Virus.seq cannot be opened";
    case LoadResult::Truncated:
      return "a database file is shorter than its header says";
    case LoadResult::Changing:
      return "an upgrade is changing the database (see database.gen); try again when it has ended";
    default:
      return "tbl02.dir or tbl02 is missing, or there is not enough memory";
  }
  if (!database.OpenMacroNameFile(folder)) return "tbl02.nam cannot be opened";
  return {};
}

// The entry as the resource list would hold it: an absolute path, a folder
// ending with "/". Empty when there is nothing at that path.
std::string ResourceEntry(const std::string& argument) {
  struct stat st {};
  if (argument.empty() || ::stat(argument.c_str(), &st) != 0) return {};
  std::error_code error;
  std::string path = std::filesystem::absolute(argument, error).lexically_normal().string();
  if (error) return {};
  if (S_ISDIR(st.st_mode)) return AsFolder(path);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// One scanning thread per processor that is online now.
unsigned OnlineProcessors() {
  const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
  if (count < 1) return 1;
  return static_cast<unsigned>(std::min<long>(count, kMaxJobs));
}

// --language, else "Langue"/"Setup" of the settings file, else the locale's
// (Italiano when it names none of the catalogue's languages). The settings
// folder is only looked at, never created.
std::uint16_t ChooseLanguage(const KvscanArguments& arguments, const std::string& programFolder) {
  if (arguments.Language) return static_cast<std::uint16_t>(*arguments.Language);
  const auto folder = SettingsFolderFor(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  if (!folder) return LanguageOfEnvironment();
  return LoadSettings({programFolder, *folder + "KARVELON.INI"}, LanguageOfEnvironment()).LanguageNumber;
}

int Main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const ParsedCommandLine parsed = ParseCommandLine(args);
  switch (parsed.action) {
    case ParsedCommandLine::Action::Help:
      std::fputs(UsageText().c_str(), stdout);
      return kExitClean;
    case ParsedCommandLine::Action::Version: {
      std::printf("kvscan (Karvelon) %s\n", KV_VERSION);
      const std::string folder =
          AsFolder(parsed.arguments.ProgramFolder ? *parsed.arguments.ProgramFolder : ProgramFolder());
      for (const std::string& line : SignatureDescriptionLines(DescribeSignatures(folder))) {
        std::printf("%s\n", line.c_str());
      }
      return kExitClean;
    }
    case ParsedCommandLine::Action::UsageError:
      std::fprintf(stderr, "kvscan: %s\nTry 'kvscan --help' for more information.\n", parsed.error.c_str());
      return kExitTrouble;
    case ParsedCommandLine::Action::Scan:
      break;
  }
  const KvscanArguments& arguments = parsed.arguments;

  KvscanSetup setup;
  setup.ProgramFolder = AsFolder(arguments.ProgramFolder ? *arguments.ProgramFolder : ProgramFolder());
  if (const std::string problem = DatabaseProblem(setup.ProgramFolder); !problem.empty()) {
    return Trouble("cannot load the signature database from " + setup.ProgramFolder + ": " + problem);
  }
  bool missing = false;
  for (const std::string& argument : arguments.Entries) {
    const std::string entry = ResourceEntry(argument);
    if (entry.empty()) {
      std::fprintf(stderr, "kvscan: %s: no such file or folder\n", argument.c_str());
      missing = true;
    }
    setup.Entries.push_back(entry);
  }
  if (missing) return kExitTrouble;

  setup.Language = ChooseLanguage(arguments, setup.ProgramFolder);
  // Without its words the report would be a list of bare names and numbers
  // that reads like a clean scan.
  MessageCatalogue catalogue(setup.ProgramFolder + kLanguageFileName);
  catalogue.SetLanguageNumber(setup.Language);
  if (const std::error_code problem = catalogue.Problem()) {
    return Trouble("cannot read the message catalogue " + catalogue.LanguageFile().string() + ": " +
                   (problem == std::errc::no_message
                        ? "it holds no texts in language " + std::to_string(setup.Language)
                        : problem.message()));
  }
  setup.CheckArchives = arguments.CheckArchives;
  setup.CheckSubfolders = arguments.CheckSubfolders;
  setup.AllFiles = arguments.AllFiles;
  setup.LogFile = arguments.LogFile;
  setup.Action = arguments.Action;
  if (setup.Action) {
    setup.Action->ProgramFolder = setup.ProgramFolder;
    if (!setup.Action->DestinationFolder.empty()) {
      // Checked before the scan: a scan whose copies would have nowhere to go
      // is not started.
      const std::string& given = setup.Action->DestinationFolder;
      struct stat info {};
      if (::stat(given.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return Trouble(given + ": no such folder for the copies");
      }
      setup.Action->DestinationFolder = AsFolder(ResourceEntry(given));
    }
  }
  setup.Jobs = arguments.Jobs ? *arguments.Jobs : OnlineProcessors();
  // The copies of archive members go into a folder of this run's own, and
  // what runs that were killed left behind goes now. Without that folder the
  // copies go straight into the temporary folder, as private files.
  const ProcessTempFolder temporary(TempFolder());
  if (!temporary.Ok()) {
    std::fprintf(stderr, "kvscan: %s: not used for temporary files: %s\n", temporary.Problem().c_str(),
                 temporary.Error().message().c_str());
  }
  setup.TempFolder = temporary.Path();
  CatchInterruptions();
  return RunKvscan(setup, stdout, STDERR_FILENO);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const std::exception& error) {
    return Trouble(error.what());
  }
}
