#pragma once
// The scanner's options and persisted lists.
//
// The options live in the settings file KARVELON.INI; the resource list and
// the download folders of internet mode live in "List.cfg" and "auto.cfg"
// beside it, with the default log "report.log": the user's own folder, since
// an installed program folder (/opt/karvelon) is not the user's to write. A
// list missing there is read from the program folder, whose copy is the
// default a setup or a package ships. The main window reads them all when it
// is created and writes them back when it closes; the scheduler, internet
// mode and the installer read or write single keys of their own through
// ProfileFile.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/files/whole_file.h"

namespace kv {

// The drives, folders and files to check, in the order the user sees them.
using ResourceList = std::vector<std::string>;

// Where the settings are kept. Tests point both at folders of their own.
struct SettingsLocation {
  std::string ProgramFolder;  // ends in "/": holds the lists' shipped defaults
  std::string SettingsFile;   // the path of KARVELON.INI; the lists and the default log lie beside it

  // The folder of SettingsFile, ending in "/".
  std::string SettingsFolder() const;
};

// ProgramFolder() and SettingsFilePath() of this process.
SettingsLocation DefaultSettingsLocation();

inline constexpr const char* kResourceListFile = "List.cfg";
inline constexpr const char* kDownloadListFile = "auto.cfg";
inline constexpr const char* kDefaultLogFile = "report.log";

// The log's name when the settings file names none: "report.log" beside it.
std::string DefaultLogFileName(const SettingsLocation& where);

// What was wrong with a list's file when it was read.
struct ListFileProblem {
  std::string Path;
  // Set when the file is there but cannot be read (over the size limit, a NUL
  // byte, no permission, not a file): its list is empty, the file stays as it
  // is, and it is never written over.
  std::error_code Error;
  // The lines (counted from 1) too long for a path, left out of the list.
  std::vector<std::size_t> LongLines;
};

// Everything the main window reads at start and writes at close. The defaults
// are those of a first start, before anything was read.
struct Settings {
  bool TimerActive = false;     // the schedule toggle SpeedButton6 is down
  bool InternetActive = false;  // the internet-mode toggle SpeedButton7 is down
  bool SaveLog = true;          // SalvaReport1 is checked: save the report after a scan
  bool ScanAllFiles = false;    // ControllaTuttiFile1 is checked: every file is scanned, whatever its extension
  // "Options"/"Threads": the threads that scan a folder's files, 1 to
  // kMaxScanThreads (1: the files one after another on the window's thread);
  // 0 when the file names none or a number out of range: one per core.
  // Read only: no control changes it, and the window never writes it.
  unsigned ScanThreads = 0;
  // The file name of the log dialogs SaveDialog1 and OpenDialog2. Empty when
  // SaveLog was off at start; written back whatever SaveLog says.
  std::string LogFileName;
  // Read once at start; the scanner never writes it (the installer does).
  // A settings file without one leaves the choice to the user's locale.
  std::uint16_t LanguageNumber = 1;
  ResourceList Resources;                    // the items of imgLBox2
  std::vector<std::string> DownloadFolders;  // the items of imgLBox3
  // What LoadSettings found wrong with "auto.cfg", if anything.
  std::optional<ListFileProblem> DownloadListProblem;
  // A list whose file could not be read at start: SaveSettings leaves the
  // file as it is rather than replace the user's list with what the window
  // holds.
  bool KeepResourceListFile = false;
  bool KeepDownloadListFile = false;
};

inline constexpr unsigned kMaxScanThreads = 64;

// The threads a scan uses for the setting `threads`: itself, or for 0 the
// processors online now (at most kMaxScanThreads).
unsigned ScanThreadCount(unsigned threads);

// Reads "auto.cfg" and the keys read at start, in the order the main window
// needs them. `Resources` is left empty: it is read later in the window's
// creation, by LoadResourceList. Nothing here fails: whatever is missing or
// unreadable gives its default; a missing language is `unsetLanguage` (the
// programs pass LanguageOfEnvironment()).
Settings LoadSettings(const SettingsLocation& where, std::uint16_t unsetLanguage = 1);

// The entries of "List.cfg"; the single entry "/" (the whole machine) when the
// file is missing, none when it is there but cannot be read (a scan must not
// widen to the whole machine because a list went wrong). `problem` tells what
// was wrong with the file, if anything.
ResourceList LoadResourceList(const SettingsLocation& where, std::optional<ListFileProblem>& problem);
ResourceList LoadResourceList(const SettingsLocation& where);

// Writes "List.cfg" (unless KeepResourceListFile), then the keys "Internet"/"Active", "Timer"/"Active",
// "SaveLog"/"Active", "AllFiles"/"Active" and "LogFile"/"Active" (in one replacement of the
// settings file), then "auto.cfg" (unless KeepDownloadListFile). A write that fails does not stop the
// others, so one file in the way loses nothing else; each file is always
// either its old or its new self. Returns the failures in the order written,
// one per file; empty when everything was written.
std::vector<WriteStatus> SaveSettings(const SettingsLocation& where, const Settings& settings);

}  // namespace kv
