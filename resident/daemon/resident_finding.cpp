/*
 * Formats a resident finding for its readers: a tab-separated line for subscribed windows, and a
 * journal entry plus appended log lines from RecordFinding.
 */
#include "resident/daemon/resident_finding.h"

#include <syslog.h>

#include "platform/systemd/systemd_service.h"
#include "report/log_file.h"

namespace kv {

std::string SubscriberLine(const ResidentFinding& finding) {
  return OneLine(finding.Path) + "\t" + OneLine(finding.Signature) + "\t" + std::to_string(finding.Pid) + "\n";
}

std::string RecordFinding(const ResidentFinding& finding, const std::string& logFile, const StatusWords& words) {
  // Each kind has its own event word; Allowed, the only kind left after Denied and Background,
  // reads "found after its open was let through".
  const char* what = finding.Kind == ResidentFinding::When::Denied       ? "open denied"
                     : finding.Kind == ResidentFinding::When::Background ? "found after a write"
                                                                         : "found after its open was let through";
  // The journal entry goes out even when nothing is logged; only an Allowed finding is a notice,
  // and an empty signature leaves the message as "path: event".
  SendJournalEntry(finding.Kind == ResidentFinding::When::Allowed ? LOG_NOTICE : LOG_WARNING,
                   OneLine(finding.Path + ": " + (finding.Signature.empty() ? "" : finding.Signature + ": ") + what),
                   {{"KARVELON_PATH", finding.Path},
                    {"KARVELON_SIGNATURE", finding.Signature},
                    {"KARVELON_PID", std::to_string(finding.Pid)},
                    {"KARVELON_UID", std::to_string(finding.Uid)},
                    {"KARVELON_EXE", finding.Program},
                    {"KARVELON_EVENT", what}});
  // No log file or no report lines means there is nothing to append and no problem to return.
  if (logFile.empty() || finding.Lines.empty()) return {};
  ReportList report;
  for (const ResidentFinding::Line& line : finding.Lines) report.AddReportEntry(line.Text, line.Detail, line.Flags);
  if (const WriteStatus written = AppendLog(logFile, report, words); !written.Ok()) return written.Message();
  return {};
}

}  // namespace kv
