/*
 * Runs one headless scan and turns its report into an exit status. The scan context's callbacks
 * send each new report line to `out` and each folder passed over to stderr. On a terminal they
 * also draw a progress line, which is cleared before anything else is written. ScanRuns drives the
 * command run and calls the ScanDriver once per entry. Afterwards stdout is checked, the log
 * written, the optional action run, and the report's flags pick the status.
 */
#include "cli/kvscan/kvscan_run.h"

#include "actions/action_run.h"
#include "catalogue/message_catalogue.h"
#include "catalogue/message_numbers.h"
#include "session/datetime/format_date_time.h"
#include "session/scanrun/scan_runs.h"
#include "cli/kvscan/interruption.h"
#include "cli/kvscan/progress_line.h"
#include "scan/driver/scan_driver.h"
#include "platform/paths/paths.h"

namespace kv {

namespace {

// What makes a finding; rfNotScanned stays apart and counts only when none of these is set.
constexpr std::uint32_t kFindingFlags = ReportFlags::rfInfectedFile | ReportFlags::rfInfectedMember |
                                        ReportFlags::rfInfectedArchive | ReportFlags::rfInfectedSystemArea |
                                        ReportFlags::rfAutoMacro | ReportFlags::rfMacroVirus;

// A command line has no window: every step the run asks of one does nothing,
// but the header still shows the time the run started.
class KvscanHost : public ScanRunHost {
 public:
  std::string ClockCaption() override { return FormatNow(kClockPicture); }
};

// Catalogue texts in the chosen language; the same words build the report lines, the action lines
// and the log.
StatusWords LoadStatusWords(const MessageCatalogue& catalogue) {
  StatusWords words;
  words.InfectedArchive = catalogue.GetDisplayText(msg::kStatusInfectedArchive);
  words.AutoMacro = catalogue.GetDisplayText(msg::kStatusAutoMacro);
  words.Infected = catalogue.GetDisplayText(msg::kStatusInfected);
  words.Copied = catalogue.GetDisplayText(msg::kStatusCopied);
  words.Moved = catalogue.GetDisplayText(msg::kStatusMoved);
  words.Cleaned = catalogue.GetDisplayText(msg::kStatusCleaned);
  words.CleanFailed = catalogue.GetDisplayText(msg::kStatusCleanFailed);
  words.Deleted = catalogue.GetDisplayText(msg::kStatusDeleted);
  words.To = catalogue.GetDisplayText(msg::kStatusTo);
  words.ActionFailed = catalogue.GetDisplayText(msg::kStatusActionFailed);
  return words;
}

// Wording for stderr only; Clean and any value outside the enum fall through to the final return.
const char* NotDone(InfectedFileAction action) {
  switch (action) {
    case InfectedFileAction::Copy: return "not copied";
    case InfectedFileAction::Move: return "not moved";
    case InfectedFileAction::Delete: return "not deleted";
    case InfectedFileAction::ChangeExtension: return "not renamed";
    case InfectedFileAction::Clean: break;
  }
  return "not cleaned";
}

// True at the first entry sharing any bit with flags; an empty report gives false.
bool Holds(const ReportList& report, std::uint32_t flags) {
  for (std::size_t i = 0; i < report.size(); ++i) {
    if (report.at(i)->Flags & flags) return true;
  }
  return false;
}

}  // namespace

bool RunKvscanAction(ReportList& report, const ActionRequest& request, const StatusWords& words, std::FILE* out) {
  bool allDone = true;
  ActionHooks hooks;
  hooks.CancelRequested = [] { return Interrupted(); };
  // Called once per file acted upon: the line is written whatever the outcome, and only a failure
  // clears allDone.
  hooks.Acted = [&](const ReportEntry& entry, const ActionOutcome& outcome) {
    const std::string line = LogLineText(entry, words) + "\n";
    std::fwrite(line.data(), 1, line.size(), out);
    if (outcome.Kind != ActionOutcome::Result::Failed) return;
    allDone = false;
    // Flushing first keeps a file's line ahead of its failure reason when stdout and stderr share
    // a terminal.
    std::fflush(out);
    std::fprintf(stderr, "kvscan: %s\n",
                 OneLine(std::string(entry.TextOrEmpty()) + ": " + NotDone(request.Action) + ": " + outcome.Problem)
                     .c_str());
  };
  RunInfectedFileAction(report, request, DriverLink(), hooks);
  return allDone;
}

int RunKvscan(const KvscanSetup& setup, std::FILE* out, int progressFd) {
  MessageCatalogue catalogue(setup.ProgramFolder + kLanguageFileName);
  catalogue.SetLanguageNumber(setup.Language);
  // Report lines are UTF-8 throughout: catalogue texts are converted, paths
  // are what the file system holds.
  const MessageLookup message = DisplayTextLookup(catalogue);
  const StatusWords words = LoadStatusWords(catalogue);

  ReportList report;
  ScanContext context;
  context.report = &report;
  context.programFolder = setup.ProgramFolder;
  context.tempFolder = setup.TempFolder.empty() ? TempFolder() : setup.TempFolder;

  ProgressLine progress(progressFd, message(msg::kSummaryFilesSeen));
  // The walk pumps before every folder entry: the one place a command line
  // has to notice Ctrl-C.
  context.callbacks.Pump = [&context] {
    if (Interrupted()) context.options.StopRequested = true;
  };
  // Clearing first keeps the progress text from running into the stderr line.
  context.callbacks.PassedOver = [&progress](const std::string& folder, const std::string& reason) {
    progress.Clear();
    std::fprintf(stderr, "kvscan: %s\n", OneLine(folder + ": " + reason).c_str());
  };
  if (progress.Enabled()) {
    // FilesSeen is read at each call, so the count shown is the current one.
    context.callbacks.SetStatus = [&](const std::string& text) { progress.Show(context.counters.FilesSeen, text); };
  }
  // Each line is written as soon as its entry is added, after the progress line is cleared.
  report.SetEntryAdded([&](std::size_t index) {
    progress.Clear();
    const std::string line = LogLineText(*report.at(index), words) + "\n";
    std::fwrite(line.data(), 1, line.size(), out);
  });

  FileScanner scanner(context);
  ScanDriverSetup driverSetup;
  driverSetup.Message = message;
  driverSetup.Workers = setup.Jobs;
  ScanDriver driver(context, scanner, std::move(driverSetup));

  KvscanHost host;
  ScanRuns runs(
      context.options, report, words, message,
      [&](const std::string& entry) {
        driver.ScanResource(entry);
        // The driver starts each entry afresh; a stop must also end the run.
        if (Interrupted()) context.options.StopRequested = true;
        return context.counters;
      },
      host);
  ScanRunSettings settings;
  settings.CheckArchives = setup.CheckArchives;
  settings.CheckSubfolders = setup.CheckSubfolders;
  settings.AllFiles = setup.AllFiles;
  settings.SaveReport = false;  // written below, where a failure can be told
  settings.Pictures = false;
  runs.CommandRun(setup.Entries, std::nullopt, settings);
  progress.Clear();
  // fflush reports what fails while still buffered, and ferror reports an earlier unchecked
  // fwrite. Either way the report on stdout is incomplete.
  if (std::fflush(out) != 0 || std::ferror(out)) {
    std::fprintf(stderr, "kvscan: cannot write the report to standard output\n");
    return kExitTrouble;
  }

  if (setup.LogFile) {
    if (const WriteStatus saved = CreateLog(*setup.LogFile, report, words); !saved.Ok()) {
      std::fprintf(stderr, "kvscan: cannot write the log file %s\n", saved.Message().c_str());
      return kExitTrouble;
    }
  }
  // An interrupted scan acts on nothing and ends as kExitInterrupted below.
  if (setup.Action && !Interrupted()) {
    const bool allDone = RunKvscanAction(report, *setup.Action, words, out);
    if (std::fflush(out) != 0 || std::ferror(out)) {
      std::fprintf(stderr, "kvscan: cannot write the report to standard output\n");
      return kExitTrouble;
    }
    // A failed action gives kExitTrouble even when the report holds findings.
    if (!allDone) return kExitTrouble;
  }
  // Status order: write failure, failed action, interruption, finding, something not scanned. A
  // report with an infected file and an unreadable folder gives kExitFound.
  if (Interrupted()) return kExitInterrupted;
  // A finding wins; a scan that left something out is no clean scan.
  if (Holds(report, kFindingFlags)) return kExitFound;
  return Holds(report, ReportFlags::rfNotScanned) ? kExitTrouble : kExitClean;
}

}  // namespace kv
