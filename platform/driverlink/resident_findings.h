#pragma once
// The findings the system's resident scanner tells about: a subscriber gets
// one line per finding ("path<TAB>signature<TAB>pid"), and its status text
// repeats the latest ones, each line after "found: ".

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

struct ReportedFinding {
  std::string Path;
  std::string Signature;
  bool operator==(const ReportedFinding&) const = default;
};

// A line without its newline; nothing when it has no path or no signature.
std::optional<ReportedFinding> ParseFindingLine(std::string_view line);

// The findings in a status text, oldest first; other lines are skipped.
std::vector<ReportedFinding> FindingsInStatus(std::string_view statusText);

}  // namespace kv
