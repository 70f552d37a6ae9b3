/*
 * Turns the resident scanner's finding lines into path and signature pairs, either one line at a
 * time or by picking the lines that start with "found: " out of a status text.
 */
#include "platform/driverlink/resident_findings.h"

namespace kv {

std::optional<ReportedFinding> ParseFindingLine(std::string_view line) {
  const std::size_t tab = line.find('\t');
  // A tab at the very start means an empty path, which is rejected like a missing tab.
  if (tab == std::string_view::npos || tab == 0) return std::nullopt;
  std::string_view signature = line.substr(tab + 1);
  // Anything after a second tab is dropped; example: "/a\tX\t42" gives path /a and signature X.
  signature = signature.substr(0, signature.find('\t'));
  if (signature.empty()) return std::nullopt;
  return ReportedFinding{std::string(line.substr(0, tab)), std::string(signature)};
}

std::vector<ReportedFinding> FindingsInStatus(std::string_view statusText) {
  constexpr std::string_view kFound = "found: ";
  std::vector<ReportedFinding> findings;
  while (!statusText.empty()) {
    const std::size_t end = statusText.find('\n');
    const std::string_view line = statusText.substr(0, end);
    // A last line without a newline is taken whole and ends the loop.
    statusText.remove_prefix(end == std::string_view::npos ? statusText.size() : end + 1);
    if (!line.starts_with(kFound)) continue;
    if (auto finding = ParseFindingLine(line.substr(kFound.size()))) findings.push_back(std::move(*finding));
  }
  return findings;
}

}  // namespace kv
