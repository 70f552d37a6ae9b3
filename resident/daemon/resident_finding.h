#pragma once
// A finding of the resident scanner and where it is told: its log file (the
// report's log line format, one line per report line of the scan), the
// journal (structured fields), and the windows that subscribed.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "report/report_text.h"

namespace kv {

struct ResidentFinding {
  enum class When { Denied, Background, Allowed };
  When Kind = When::Denied;
  std::string Path;
  std::string Signature;
  pid_t Pid = 0;
  uid_t Uid = 0;
  std::string Program;
  struct Line {
    std::string Text;
    std::string Detail;
    std::uint32_t Flags = 0;
  };
  std::vector<Line> Lines;  // the scan's report lines
};

// The line a subscribed window reads: "path<TAB>signature<TAB>pid\n", with
// control characters shown as "?".
std::string SubscriberLine(const ResidentFinding& finding);

// Appends the finding's report lines to `logFile` (made when missing) and
// sends its journal entry. The log's failure is returned, not thrown.
std::string RecordFinding(const ResidentFinding& finding, const std::string& logFile, const StatusWords& words);

}  // namespace kv
