#pragma once
// Log files: one line per report entry, each ended by CR LF, no header and no
// trailer. The log viewer reads them back line by line and accepts CR LF, CR or
// LF endings, since users open logs that other editors have touched.
//
// Texts are kept as the program holds them (UTF-8 on Linux, where file names
// are UTF-8), so a log shows paths exactly as the file manager does.
//
// Every write reports its outcome, with the file and the system's reason, so
// that a log which could not be written (a full disk, a folder gone, no
// permission) never passes for a saved one.

#include <cstddef>
#include <string>
#include <system_error>
#include <vector>

#include "platform/files/whole_file.h"
#include "report/report_list.h"
#include "report/report_text.h"

namespace kv {

// The line text and, for a detail-column line, a blank and the Detail; control
// characters (line breaks, escapes) in it show as "?".
std::string LogLineText(const ReportEntry& entry, const StatusWords& words);

// `text` with its control characters shown as "?", for any line made of names
// from outside: a line break in a file name must not start a line of its own.
std::string OneLine(std::string text);

// Writes the whole report as `fileName`, replacing what was there. A log that
// fails part-way leaves the previous file as it was.
WriteStatus CreateLog(const std::string& fileName, const ReportList& report, const StatusWords& words);

// Adds the report's entries from `firstEntry` on (the whole report by default)
// at the end of `fileName`, creating it when missing. Lines that cannot be
// added whole are taken back out again.
WriteStatus AppendLog(const std::string& fileName, const ReportList& report, const StatusWords& words,
                      std::size_t firstEntry = 0);

struct [[nodiscard]] LogLines {
  std::vector<std::string> Lines;  // without their ends
  std::error_code Error;           // empty when the whole file was read
};

// Reads a log back as its lines.
LogLines ReadLogLines(const std::string& fileName);

}  // namespace kv
