#pragma once
// One kvscan run: a command scan run over the entries, with the report's
// lines written to `out` as they are made, each exactly its log-file line
// ended by "\n", and optionally the log file. The run is the window's command
// run with a host whose window steps do nothing.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "actions/entry_action.h"
#include "report/report_list.h"
#include "report/report_text.h"

namespace kv {

struct KvscanSetup {
  std::string ProgramFolder;  // ends with "/"; the database there loads
  std::uint16_t Language = 1;
  bool CheckArchives = true;
  bool CheckSubfolders = true;
  bool AllFiles = false;
  std::optional<std::string> LogFile;
  std::vector<std::string> Entries;  // existing files, and folders ending with "/"
  // The action on the infected files once the scan is over (for copy and
  // move, DestinationFolder is an existing folder ending with "/").
  std::optional<ActionRequest> Action;
  unsigned Jobs = 1;  // threads that scan the files of a folder
  // Where archive members are copied out to be scanned again, ending with
  // "/"; the platform's temporary folder when empty.
  std::string TempFolder;
};

inline constexpr int kExitClean = 0;
inline constexpr int kExitFound = 1;
inline constexpr int kExitTrouble = 2;
// SIGINT or SIGTERM stopped the scan: 128 + SIGINT, as a shell reports a
// command that Ctrl-C ended, but after an orderly end.
inline constexpr int kExitInterrupted = 130;

// Scans and returns the exit status: kExitTrouble when the report could not
// be written to `out` or the log file (told on stderr): a lost report must
// never read as a clean scan; else kExitInterrupted when an interruption
// (interruption.h) stopped it; else kExitFound when the report holds a
// finding; else kExitTrouble when it names something that was not scanned
// (or not to its end), which leaves the scan no clean one; else kExitClean.
// An action, when one is set, runs after a scan that was not interrupted
// (and after the log is written, which keeps the scan's report): one line per
// file it acted upon follows the report on `out`, the entry's line as the
// report window then shows it; a file it failed on is told on stderr and
// makes the status kExitTrouble.
// The progress line goes to `progressFd` when that is a terminal.
int RunKvscan(const KvscanSetup& setup, std::FILE* out, int progressFd);

// The action of `request` over `report`, as the window runs it, with one
// line per file acted upon written to `out` (its report line after the
// action) and the reason of each failure on stderr. False when it failed on a
// file.
bool RunKvscanAction(ReportList& report, const ActionRequest& request, const StatusWords& words, std::FILE* out);

}  // namespace kv
