#include "session/settings/list_file.h"

#include <string_view>

#include "platform/profile/text_lines.h"

namespace kv {

std::optional<std::vector<std::string>> ReadListFile(const std::string& path) {
  const FileContents file = ReadWholeFile(path);
  if (file.Error) return std::nullopt;
  const std::string_view text = std::string_view(file.Bytes).substr(0, file.Bytes.find('\0'));
  std::vector<std::string> entries;
  for (const TextLine& line : SplitLines(text)) entries.emplace_back(line.Text);
  return entries;
}

WriteStatus WriteListFile(const std::string& path, const std::vector<std::string>& entries) {
  static constexpr std::string_view kBreaks("\r\n\0", 3);
  std::string text;
  for (const std::string& entry : entries) {
    if (entry.find_first_of(kBreaks) != std::string::npos) {
      return WriteStatus::Failed(path, std::make_error_code(std::errc::invalid_argument));
    }
    text += entry;
    text += "\r\n";
  }
  return ReplaceWholeFile(path, text);
}

}  // namespace kv
