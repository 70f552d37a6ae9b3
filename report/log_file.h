#pragma once
// Log files: one line per report entry, each ended by CR LF, no header and no
// trailer. The log viewer reads them back line by line and accepts CR LF, CR or
// LF endings, since users open logs that other editors have touched.
//
// Texts are kept as the program holds them (UTF-8 on Linux, where file names
// are UTF-8), so a log shows paths exactly as the file manager does.

#include <stdexcept>
#include <string>
#include <vector>

#include "report/report_list.h"
#include "report/report_text.h"

namespace kv {

// A log that could not be appended to; the window shows it in its error box.
class LogWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The line text and, for a detail-column line, a blank and the Detail; control
// characters (line breaks, escapes) in it show as "?".
std::string LogLineText(const ReportEntry& entry, const StatusWords& words);

// Writes the whole report as `fileName`, replacing what was there. Returns 0 on
// success and 1 when the file could not be written; a log that fails part-way
// leaves the previous file as it was.
int CreateLog(const std::string& fileName, const ReportList& report, const StatusWords& words);

// Adds the whole report at the end of `fileName`, creating it when missing.
// Throws LogWriteError when the file cannot be opened or a write does not
// complete.
void AppendLog(const std::string& fileName, const ReportList& report, const StatusWords& words);

// Reads a log back as its lines (without their ends). Throws
// std::runtime_error when the file cannot be read.
std::vector<std::string> ReadLogLines(const std::string& fileName);

}  // namespace kv
