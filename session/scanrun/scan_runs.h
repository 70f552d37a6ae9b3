#pragma once
// Scan runs: a list of resources scanned one after another, with the report
// built around the findings (a header, a title and a summary per entry, grand
// totals), the log written at the end, and the question whether to look at the
// findings. The window and kvscan share this; the steps only a window has
// (buttons, pages, the timer, the question) go through ScanRunHost, whose
// defaults do nothing.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/message_catalogue.h"
#include "scan/context/scan_options.h"
#include "report/log_file.h"
#include "report/report_list.h"
#include "report/report_text.h"

namespace kv {

class ScanRunHost {
 public:
  virtual ~ScanRunHost() = default;
  virtual std::string ClockCaption() { return {}; }  // the clock shown when the run starts
  virtual void SetClockCaption(const std::string&) {}
  virtual void SetConnectEnabled(bool) {}               // the update's connect command
  virtual void SetStopCommandEnabled(bool) {}           // the menu's stop command
  // True while a run can be stopped (the window's stop button says "Stop"),
  // false once an entry has been scanned (it shows its Exit caption again).
  virtual void OfferStop(bool) {}
  virtual void SetTimerRunning(bool) {}                 // the clock, schedule and watch timer
  virtual void ShowReportPage() {}
  virtual void EmptyReportBox() {}                      // the lines the report shows
  // The question after a run with findings; true for OK.
  virtual bool AskToOpenReport() { return false; }
  virtual void ShowMainWindow() {}                      // from the notification area too
  // Opens the enlarged report, or brings it to the front, showing the run
  // that asked from its header, the report line `runFirstLine`, on: a request
  // run's lines follow earlier runs' in the report.
  virtual void OpenOrRaiseEnlargedReport(std::size_t /*runFirstLine*/) {}
  virtual void ShowError(const std::string&) {}
  // The log of a run could not be written; `failure` names the file and the
  // system's reason. The window shows it in a message box, so a log that was
  // not saved never passes for a saved one.
  virtual void LogNotWritten(const WriteStatus& /*failure*/) {}
  // A request run (the schedule, a watched download folder: a scan the user
  // did not start) found `infected` viruses; `firstInfected` is the first
  // infected file, archive or system area of the run. Told before the
  // question, so that a user who is not looking at the window hears of it.
  virtual void RequestRunFoundViruses(std::uint32_t /*infected*/, const std::string& /*firstInfected*/) {}
};

// The switches that hold when a run starts.
struct ScanRunSettings {
  bool CheckArchives = true;     // archives are opened
  bool AllFiles = false;         // every file is scanned, not only the extensions the run lists
  bool CheckSubfolders = true;   // folders are entered
  bool SaveReport = false;       // the report goes to the log
  std::string LogFileName;       // the log file
  bool Pictures = true;          // the report strips are loaded
};

class ScanRuns {
 public:
  // Scans one entry (ScanResource) and returns its counters.
  using ResourceScanner = std::function<ScanCounters(const std::string& entry)>;

  ScanRuns(ScanOptions& options, ReportList& report, const StatusWords& words, MessageLookup message,
           ResourceScanner scanResource, ScanRunHost& host);

  // The command run over every entry, or over the focused one only (a double
  // click on the resource list). Returns false when a scan was already running.
  bool CommandRun(const std::vector<std::string>& entries, std::optional<std::size_t> focused,
                  const ScanRunSettings& settings);
  // Who asked for a request run: the schedule or internet mode's watch, which
  // nobody may be looking at (the desktop is told of findings), or the user,
  // who named paths when starting the program (the header names no schedule).
  enum class RequestOrigin { Unattended, NamedPaths };

  // The request run of the schedule, the download folders or named paths; a
  // negative index scans every entry.
  bool RequestRun(const std::vector<std::string>& entries, int index, const ScanRunSettings& settings,
                  RequestOrigin origin = RequestOrigin::Unattended);

  // The request runs' lines not yet in the log go at its end, when saving is
  // on: the window calls this as it closes, and the runs themselves before
  // they clear the report. Nothing is pending afterwards, unless the log
  // could not be written (the failure is returned, the lines stay pending).
  WriteStatus LogPending(const ScanRunSettings& settings);
  // The whole report has just been written as the log (the user switched
  // saving on): nothing of it is pending any more.
  void ReportLogged() { pendingFrom_.reset(); }
  // The first report line of the request runs that the log does not hold yet.
  std::optional<std::size_t> PendingFrom() const { return pendingFrom_; }

  const ScanCounters& ScanTotals() const { return totals_; }
  std::uint32_t ScanRequestCount() const { return requestCount_; }

  // The date format of the last check (message 212), read once at start.
  void SetDateFormat(std::string format) { dateFormat_ = std::move(format); }

 private:
  enum class RunKind { Command, Request, NamedPaths };

  void StartReport();
  void WriteHeader(RunKind kind);
  void WriteEmptyList(RunKind kind);
  void ScanEntry(const std::string& entry);
  // The title of `entry` and a line that it is not there, in place of its scan.
  void NameMissingEntry(const std::string& entry);
  void WriteSummary(const ScanCounters& counters);
  void WriteGrandTotals();
  void Ask(RunKind kind);
  // The text of the first infected file, archive or system area written
  // since the current run's header.
  std::string FirstInfectedOfRun() const;
  void AddSummaryLine(MessageNumber message, std::uint32_t count, ReportStrip strip, int frame);

  ScanOptions& options_;
  ReportList& report_;
  const StatusWords& words_;
  MessageLookup message_;
  ResourceScanner scanResource_;
  ScanRunHost& host_;

  ScanCounters totals_;
  std::uint32_t requestCount_ = 0;
  std::size_t runFirstLine_ = 0;  // the current run's header in the report
  // Where the request runs' lines that are not in the log begin. Request
  // runs leave their lines in the report for a while; until they reach the
  // log, closing the window or clearing the report must not lose them.
  std::optional<std::size_t> pendingFrom_;
  bool pictures_ = true;
  std::string dateFormat_ = "dd/mm/yyyy hh.nn.ss";
};

}  // namespace kv
