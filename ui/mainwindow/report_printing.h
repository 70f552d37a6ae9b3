#pragma once
// The printout of the report: the title line, then one line per report entry
// exactly as the log file writes it, in Arial 11 points (a sans font where
// Arial is not installed), from the top of the page down, on as many pages as
// it takes. The printer is any QPrinter: a real one, or a PDF file.

#include "report/report_list.h"
#include "report/report_text.h"

class QPrinter;

namespace kv {

inline constexpr const char* kPrintoutTitle = "Karvelon Antivirus";

// Prints to `printer`; false when painting on it could not begin (no such
// printer, an output file that cannot be written).
bool PrintReport(QPrinter& printer, const ReportList& report, const StatusWords& words);

}  // namespace kv
