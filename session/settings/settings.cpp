#include "session/settings/settings.h"

#include <unistd.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "session/settings/list_file.h"
#include "platform/paths/paths.h"
#include "platform/profile/profile_file.h"

namespace kv {
namespace {

// The user's list beside the settings file, else the program folder's copy;
// nullopt when neither is there. A file that is there but cannot be read is
// a problem, not a missing file: the other copy is not read in its place.
std::optional<std::vector<std::string>> ReadList(const SettingsLocation& where, const char* name,
                                                 std::optional<ListFileProblem>& problem) {
  problem.reset();
  for (const std::string& path : {where.SettingsFolder() + name, where.ProgramFolder + name}) {
    ListFileContents list = ReadListFile(path);
    if (list.Error == std::errc::no_such_file_or_directory) continue;
    if (!list.Ok() || !list.LongLines.empty()) problem = ListFileProblem{path, list.Error, std::move(list.LongLines)};
    return std::move(list.Entries);
  }
  return std::nullopt;
}

// Keeps the first failure of each file.
void Note(std::vector<WriteStatus>& failures, WriteStatus status) {
  if (status.Ok()) return;
  for (const WriteStatus& earlier : failures) {
    if (earlier.Path == status.Path) return;
  }
  failures.push_back(std::move(status));
}

}  // namespace

unsigned ScanThreadCount(unsigned threads) {
  if (threads >= 1) return std::min(threads, kMaxScanThreads);
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online < 1 ? 1 : static_cast<unsigned>(std::min<long>(online, kMaxScanThreads));
}

SettingsLocation DefaultSettingsLocation() { return {ProgramFolder(), SettingsFilePath()}; }

std::string SettingsLocation::SettingsFolder() const {
  return SettingsFile.substr(0, SettingsFile.rfind('/') + 1);
}

std::string DefaultLogFileName(const SettingsLocation& where) { return where.SettingsFolder() + kDefaultLogFile; }

// Section and key names are matched without regard to case; they are spelt
// here as the scanner has always spelt them, which differs between reading and
// writing for some of them and shows when a write has to add a section.
Settings LoadSettings(const SettingsLocation& where, std::uint16_t unsetLanguage) {
  const ProfileFile ini(where.SettingsFile);
  Settings settings;
  settings.DownloadFolders =
      ReadList(where, kDownloadListFile, settings.DownloadListProblem).value_or(std::vector<std::string>{});
  settings.TimerActive = ini.ReadBool("timer", "active", false);
  settings.InternetActive = ini.ReadBool("internet", "active", false);
  settings.SaveLog = ini.ReadBool("SaveLog", "Active", true);
  settings.ScanAllFiles = ini.ReadBool("AllFiles", "Active", false);
  const std::int32_t threads = ini.ReadInteger("Options", "Threads", 0);
  settings.ScanThreads =
      threads >= 1 && threads <= static_cast<std::int32_t>(kMaxScanThreads) ? static_cast<unsigned>(threads) : 0;
  if (settings.SaveLog) settings.LogFileName = ini.ReadString("Logfile", "Active", DefaultLogFileName(where));
  // The language is a 16-bit value: only the low 16 bits of what is stored count.
  settings.LanguageNumber = ini.Holds("Langue", "Setup")
                                ? static_cast<std::uint16_t>(ini.ReadInteger("Langue", "Setup", 1))
                                : unsetLanguage;
  return settings;
}

ResourceList LoadResourceList(const SettingsLocation& where, std::optional<ListFileProblem>& problem) {
  return ReadList(where, kResourceListFile, problem).value_or(ResourceList{"/"});
}

ResourceList LoadResourceList(const SettingsLocation& where) {
  std::optional<ListFileProblem> problem;
  return LoadResourceList(where, problem);
}

std::vector<WriteStatus> SaveSettings(const SettingsLocation& where, const Settings& settings) {
  const ProfileFile ini(where.SettingsFile);
  const std::string folder = where.SettingsFolder();
  std::vector<WriteStatus> failures;
  if (!settings.KeepResourceListFile) Note(failures, WriteListFile(folder + kResourceListFile, settings.Resources));
  // The keys go in with one replacement of the file, so that a save that
  // fails leaves the old settings file rather than a mix of old and new keys.
  const ProfileFile::Value keys[] = {{"Internet", "Active", settings.InternetActive ? "1" : "0"},
                                     {"Timer", "Active", settings.TimerActive ? "1" : "0"},
                                     {"SaveLog", "Active", settings.SaveLog ? "1" : "0"},
                                     {"AllFiles", "Active", settings.ScanAllFiles ? "1" : "0"},
                                     {"LogFile", "Active", settings.LogFileName}};
  Note(failures, ini.WriteStrings(keys));
  if (!settings.KeepDownloadListFile)
    Note(failures, WriteListFile(folder + kDownloadListFile, settings.DownloadFolders));
  return failures;
}

}  // namespace kv
