#pragma once
// The resident scanner's settings: section [Resident] of a settings file.
//
//   Include=/home:/srv        file systems marked (all local ones when empty)
//   Exclude=/home/build       paths whose files are let through unscanned
//   ProgramFolder=/opt/karvelon/  where the database and catalogue are read
//   TimeBudget=5000           milliseconds an open may wait for its answer
//   FailMode=open             what an open gets when the budget runs out: open | closed
//   ScanOnCloseWrite=1        a file written and closed is scanned again
//   Threads=2                 scanning threads
//   AllFiles=0                scan every file, not only those the extension filter takes
//   ExcludeUsers=backup:1001  users (names or numbers) whose opens are let through
//   ExcludePrograms=/usr/bin/rsync  programs (by their path) whose opens are let through
//
// A key that is there must hold a valid value: a file with one that does not
// is refused whole, with the reason, so a typing slip never half-applies.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace kv {

inline constexpr const char* kResidentConfigPath = "/etc/karvelon/resident.ini";

struct ResidentSettings {
  std::vector<std::string> Include;
  std::vector<std::string> Exclude;
  std::string ProgramFolder;  // ends with "/"; empty: the program's own folder
  std::chrono::milliseconds TimeBudget{5000};
  bool FailClosed = false;
  bool ScanOnCloseWrite = true;
  unsigned Threads = 2;
  bool AllFiles = false;
  std::vector<uid_t> ExcludeUsers;
  std::vector<std::string> ExcludePrograms;  // resolved, absolute
  bool operator==(const ResidentSettings&) const = default;
};

struct ResidentSettingsResult {
  std::optional<ResidentSettings> Settings;
  std::string Problem;  // why there are none
};

// Reads the settings from the text of a settings file. `lookUpUser` turns a
// user name into its number (nullopt: no such user); programs are resolved
// with `resolveProgram` (nullopt: no such file).
struct SettingsLookups {
  std::optional<uid_t> (*LookUpUser)(const std::string& name) = nullptr;
  std::optional<std::string> (*ResolveProgram)(const std::string& path) = nullptr;
};
ResidentSettingsResult ParseResidentSettings(std::string_view text, const SettingsLookups& lookups);

// The system's lookups (the user database, realpath).
SettingsLookups SystemLookups();

// Reads and parses `path`; a missing file gives the defaults, a file that
// cannot be read or is larger than 1 MiB gives a problem.
ResidentSettingsResult ReadResidentSettings(const std::string& path);

// True when `path` is `folder` or lies below it (whole components only).
bool IsUnder(const std::string& path, const std::string& folder);

}  // namespace kv
