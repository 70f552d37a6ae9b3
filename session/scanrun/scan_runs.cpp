#include "session/scanrun/scan_runs.h"

#include <filesystem>

#include "catalogue/message_numbers.h"
#include "scan/context/not_scanned.h"
#include "session/datetime/format_date_time.h"

namespace kv {

namespace {

constexpr std::uint32_t kCountFlags = ReportFlags::rfDetailColumn | ReportFlags::SummaryColumn;

// Request entries are folders and get their separator; an entry that names an
// existing file keeps its name, so a scheduled scan still scans a listed file
// instead of reporting it clean without opening it.
std::string AsRequestEntry(std::string entry) {
  std::error_code error;
  const bool isFile = !entry.empty() && std::filesystem::exists(entry, error) &&
                      !std::filesystem::is_directory(entry, error);
  if (!isFile && (entry.empty() || entry.back() != '/')) entry += '/';
  return entry;
}

}  // namespace

ScanRuns::ScanRuns(ScanOptions& options, ReportList& report, const StatusWords& words,
                   MessageLookup message, ResourceScanner scanResource, ScanRunHost& host)
    : options_(options),
      report_(report),
      words_(words),
      message_(std::move(message)),
      scanResource_(std::move(scanResource)),
      host_(host) {}

void ScanRuns::StartReport() {
  host_.ShowReportPage();
  host_.EmptyReportBox();
  report_.ClearReport();
  report_.SetCapacity(4000);
  pendingFrom_.reset();
}

WriteStatus ScanRuns::LogPending(const ScanRunSettings& settings) {
  if (!settings.SaveReport || !pendingFrom_) return {};
  WriteStatus saved = AppendLog(settings.LogFileName, report_, words_, *pendingFrom_);
  if (saved.Ok()) pendingFrom_.reset();
  return saved;
}

void ScanRuns::WriteHeader(RunKind kind) {
  const std::string lines[6] = {
      "", "", "", message_(msg::kReportCheckTime) + " " + host_.ClockCaption(),
      kind == RunKind::Request ? message_(msg::kSchedulerCaption) : std::string(), ""};
  runFirstLine_ = report_.size();
  for (int frame = 0; frame < 6; ++frame) {
    ReportEntry& entry = report_.AddReportEntry(lines[frame], "", 0);
    if (pictures_) ReportList::AttachReportPicture(entry, ReportStrip::HeaderStrip, frame, 4, 122);
  }
  host_.SetClockCaption("");
}

void ScanRuns::WriteEmptyList(RunKind kind) {
  report_.AddReportEntry("", "", 0);
  report_.AddReportEntry(message_(kind == RunKind::Command ? msg::kNoResourceSelected : msg::kRequestRunNoEntries), "", 0);
}

void ScanRuns::ScanEntry(const std::string& entry) {
  report_.AddReportEntry("", "", 0);
  report_.AddReportEntry(message_(msg::kReportChecking) + " " + entry, "", 0);
  report_.AddReportEntry("", "", 0);
  const ScanCounters counters = scanResource_(entry);
  host_.OfferStop(false);
  // An entry whose database did not load was not scanned: the scan said so
  // in the report, and a summary of zeros would read as a clean entry.
  if (!counters.DatabaseNotLoaded) WriteSummary(counters);
  totals_ += counters;
}

void ScanRuns::NameMissingEntry(const std::string& entry) {
  report_.AddReportEntry("", "", 0);
  report_.AddReportEntry(message_(msg::kReportChecking) + " " + entry, "", 0);
  report_.AddReportEntry("", "", 0);
  std::string reason = message_(ReasonMessage(NotScannedReason::NoSuchEntry));
  if (reason.empty()) reason = EnglishReason(NotScannedReason::NoSuchEntry);
  report_.AddReportEntry(entry, reason, ReportFlags::rfNotScanned | ReportFlags::EngineColumn);
  report_.AddReportEntry("", "", 0);
}

void ScanRuns::AddSummaryLine(MessageNumber message, std::uint32_t count, ReportStrip strip, int frame) {
  ReportEntry& entry = report_.AddReportEntry(message_(message), std::to_string(count), kCountFlags);
  if (pictures_ && frame >= 0) ReportList::AttachReportPicture(entry, strip, frame, 168, 16);
}

void ScanRuns::WriteSummary(const ScanCounters& counters) {
  const ReportStrip strip =
      counters.InfectedFound == 0 ? ReportStrip::SummaryStripClean : ReportStrip::SummaryStripInfected;
  report_.AddReportEntry("", "", 0);
  AddSummaryLine(msg::kSummaryFilesSeen, counters.FilesSeen, strip, 0);
  AddSummaryLine(msg::kSummaryFilesScanned, counters.FilesScanned, strip, 1);
  AddSummaryLine(msg::kSummaryArchivesOpened, counters.ArchivesOpened, strip, 2);
  AddSummaryLine(msg::kSummaryInfectedFound, counters.InfectedFound, strip, -1);
  report_.AddReportEntry("", "", 0);
}

void ScanRuns::WriteGrandTotals() {
  report_.AddReportEntry(message_(msg::kTotalsTitle), "", 0);
  report_.AddReportEntry(message_(msg::kSummaryFilesSeen), std::to_string(totals_.FilesSeen), kCountFlags);
  report_.AddReportEntry(message_(msg::kSummaryFilesScanned), std::to_string(totals_.FilesScanned), kCountFlags);
  report_.AddReportEntry(message_(msg::kSummaryArchivesOpened), std::to_string(totals_.ArchivesOpened), kCountFlags);
  report_.AddReportEntry(message_(msg::kTotalInfectedFound), std::to_string(totals_.InfectedFound), kCountFlags);
  report_.AddReportEntry("", "", 0);
}

bool ScanRuns::CommandRun(const std::vector<std::string>& entries, std::optional<std::size_t> focused,
                          const ScanRunSettings& settings) {
  if (options_.ScanRunning) return false;
  pictures_ = settings.Pictures;

  // The unattended runs' findings reach the log before this run clears them
  // from the report; when they cannot, the report stays as it is, the user is
  // told, and this run does not start.
  const bool appendsToPending = settings.SaveReport && pendingFrom_.has_value();
  if (const WriteStatus saved = LogPending(settings); !saved.Ok()) {
    host_.LogNotWritten(saved);
    return true;
  }

  host_.SetConnectEnabled(false);
  host_.OfferStop(true);
  host_.SetStopCommandEnabled(true);
  options_.CheckArchives = settings.CheckArchives;
  options_.AllFiles = settings.AllFiles;
  host_.SetTimerRunning(false);
  totals_ = {};
  options_.FilterActive = true;
  options_.CheckSubfolders = settings.CheckSubfolders;
  options_.StopRequested = false;
  options_.ExtensionPatterns = kCommandRunPatterns;

  StartReport();
  WriteHeader(RunKind::Command);

  if (entries.empty()) {
    WriteEmptyList(RunKind::Command);
  } else if (focused) {
    if (*focused < entries.size()) ScanEntry(entries[*focused]);
  } else {
    for (std::size_t i = 0; i < entries.size() && !options_.StopRequested; ++i) ScanEntry(entries[i]);
  }
  if (entries.size() > 1) WriteGrandTotals();

  if (settings.SaveReport) {
    // A log that has just taken unattended findings keeps them: this run's
    // report follows them instead of replacing the file.
    const WriteStatus saved = appendsToPending ? AppendLog(settings.LogFileName, report_, words_)
                                               : CreateLog(settings.LogFileName, report_, words_);
    if (!saved.Ok()) host_.LogNotWritten(saved);
  }
  if (totals_.InfectedFound > 0) Ask(RunKind::Command);
  host_.SetClockCaption(FormatNow(dateFormat_));

  host_.SetTimerRunning(true);
  host_.SetStopCommandEnabled(false);
  host_.SetConnectEnabled(true);
  return true;
}

bool ScanRuns::RequestRun(const std::vector<std::string>& entries, int index, const ScanRunSettings& settings,
                          RequestOrigin origin) {
  const RunKind kind = origin == RequestOrigin::NamedPaths ? RunKind::NamedPaths : RunKind::Request;
  // The senders never post during a run; a request that slips in while the
  // driver lets messages through would otherwise start a run inside a run.
  if (options_.ScanRunning) return false;
  pictures_ = settings.Pictures;

  host_.SetTimerRunning(false);
  host_.OfferStop(true);
  host_.SetStopCommandEnabled(true);
  options_.CheckArchives = settings.CheckArchives;
  options_.AllFiles = settings.AllFiles;
  totals_ = {};
  options_.FilterActive = true;
  options_.CheckSubfolders = true;
  options_.StopRequested = false;
  options_.ExtensionPatterns = kRequestRunPatterns;

  host_.ShowReportPage();
  ++requestCount_;
  if (requestCount_ > 5) {
    // Only the request runs' lines: a command run's that they followed are
    // in the log already, or were not to be saved.
    if (const WriteStatus saved = LogPending(settings); !saved.Ok()) {
      // The report is kept so nothing is lost; the timer stays stopped until
      // the next run, as the user has to look at the error first.
      host_.LogNotWritten(saved);
      return true;
    }
    host_.ShowReportPage();
    StartReport();
  }
  WriteHeader(kind);
  if (!pendingFrom_) pendingFrom_ = runFirstLine_;

  std::size_t first = 0;
  std::size_t last = 0;
  if (entries.empty()) {
    WriteEmptyList(kind);
  } else {
    if (index < 0) {
      last = entries.size() - 1;
    } else {
      first = last = static_cast<std::size_t>(index);
    }
    for (std::size_t i = first; i <= last && i < entries.size() && !options_.StopRequested; ++i) {
      // A path the user named that is not there is said so; a list's entry
      // that is not there (a drive not plugged in) is passed over, as ever.
      std::error_code error;
      if (kind == RunKind::NamedPaths && !std::filesystem::exists(entries[i], error) && !error)
        NameMissingEntry(entries[i]);
      else
        ScanEntry(AsRequestEntry(entries[i]));
    }
  }
  // Over several entries (the schedule's whole list) the totals close the
  // run, as they close a command run.
  if (!entries.empty() && last > first) WriteGrandTotals();

  // The user asked for this one and may look for it in the log at once; the
  // unattended runs' lines wait for the window to close or the report to fill.
  if (kind == RunKind::NamedPaths) {
    if (const WriteStatus saved = LogPending(settings); !saved.Ok()) host_.LogNotWritten(saved);
  }
  if (totals_.InfectedFound > 0) Ask(kind);
  host_.SetStopCommandEnabled(false);
  host_.SetTimerRunning(true);
  return true;
}

std::string ScanRuns::FirstInfectedOfRun() const {
  using namespace ReportFlags;
  for (std::size_t i = runFirstLine_; i < report_.size(); ++i) {
    const ReportEntry& entry = *report_.at(i);
    if (entry.Flags & (rfInfectedFile | rfInfectedArchive | rfInfectedSystemArea))
      return std::string(entry.TextOrEmpty());
  }
  return {};
}

void ScanRuns::Ask(RunKind kind) {
  if (kind == RunKind::Request) host_.RequestRunFoundViruses(totals_.InfectedFound, FirstInfectedOfRun());
  if (!host_.AskToOpenReport()) return;
  if (kind != RunKind::Command) host_.ShowMainWindow();
  host_.OpenOrRaiseEnlargedReport(runFirstLine_);
}

}  // namespace kv
