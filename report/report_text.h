#pragma once
// The text of a report line: the entry's Text followed by the status words its
// flags call for. The status words are read from the catalogue once, when the
// program starts, and kept for the whole run.

#include <cstdint>
#include <string>

#include "report/report_list.h"

namespace kv {

struct StatusWords {
  std::string InfectedArchive;  // message 208
  std::string AutoMacro;        // message 224
  std::string Infected;         // message 190
  std::string Copied;           // message 182
  std::string Moved;            // message 183
  std::string Cleaned;          // message 186
  std::string CleanFailed;      // message 187
  std::string Deleted;          // message 184
  // Before the path a copy or a move got: "<copied> <to> <path>".
  std::string To;               // message 530
  // The last action could not be done on the file.
  std::string ActionFailed;     // message 532
};

// Builds the line text into `out` and returns the whole Flags word, so that
// callers can test rfDetailColumn.
std::uint32_t ReportEntryText(const ReportEntry& entry, const StatusWords& words, std::string& out);

}  // namespace kv
