/*
 * Holds an initialisation file as a list of lines, each with its own end, so Text() gives back
 * every untouched byte. Find and Set both scan from the top and note when they enter the first
 * section whose name matches. They stop at the next section header. Set checks its arguments with
 * CanStore first, so whatever it writes can be found again by Find.
 */
#include "platform/profile/profile_text.h"

#include <utility>

#include "platform/profile/text_lines.h"

namespace kv {

namespace {

constexpr std::string_view kBlanks = " \t\v\f";

std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  // This cannot be npos, because `first` found a non-blank character.
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// The name of a "[Section]" line; nullopt for any other line.
std::optional<std::string_view> SectionName(std::string_view line) {
  line = Trim(line);
  if (line.empty() || line[0] != '[') return std::nullopt;
  const std::size_t close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  // Anything after the first "]" is ignored, so "[A] x" names "A"; "[]" names the empty section.
  return Trim(line.substr(1, close - 1));
}

struct KeyLine {
  std::string_view Key;
  std::string_view Value;  // as it stands after "=", untrimmed
};

std::optional<KeyLine> ParseKeyLine(std::string_view line) {
  const std::string_view trimmed = Trim(line);
  // A comment is recognised only after leading blanks are trimmed, so "  ;x=1" is a comment too.
  if (trimmed.empty() || trimmed[0] == ';') return std::nullopt;
  const std::size_t equals = trimmed.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return KeyLine{Trim(trimmed.substr(0, equals)), trimmed.substr(equals + 1)};
}

std::string StoredValue(std::string_view raw) {
  std::string_view value = Trim(raw);
  // Quotes are dropped only when both ends hold the same quote: "'a" keeps its quote, and a lone
  // '"' is too short to strip.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value.substr(0, value.find('\0')));
}

bool HasAny(std::string_view text, std::string_view characters) {
  return text.find_first_of(characters) != std::string_view::npos;
}

bool CanStore(std::string_view section, std::string_view key, std::string_view value) {
  static constexpr std::string_view kBreaks("\r\n\0", 3);
  if (HasAny(section, kBreaks) || HasAny(key, kBreaks) || HasAny(value, kBreaks)) return false;
  // SectionName trims the name it reads, so a section with blanks around it could never be matched
  // again.
  if (HasAny(section, "]") || Trim(section) != section) return false;
  if (key.empty() || HasAny(key, "=") || Trim(key) != key || key[0] == ';' || key[0] == '[') return false;
  return true;
}

}  // namespace

ProfileText::ProfileText(std::string_view text) {
  for (const TextLine& line : SplitLines(text)) {
    lines_.push_back({std::string(line.Text), std::string(line.End)});
    // The first line end in the text becomes the end for every line Set adds.
    if (newLine_.empty()) newLine_ = std::string(line.End);
  }
  if (newLine_.empty()) newLine_ = "\r\n";
}

std::optional<std::string> ProfileText::Find(std::string_view section, std::string_view key) const {
  bool inSection = false;
  for (const Line& line : lines_) {
    if (const auto name = SectionName(line.Text)) {
      // With sections [A], [B], [A] and a search in A, the scan stops at [B], and the second [A]
      // is never read.
      if (inSection) return std::nullopt;  // only the first section of the name counts
      inSection = SameName(*name, section);
      continue;
    }
    if (!inSection) continue;
    const auto keyLine = ParseKeyLine(line.Text);
    if (keyLine && SameName(keyLine->Key, key)) return StoredValue(keyLine->Value);
  }
  return std::nullopt;
}

std::error_code ProfileText::Set(std::string_view section, std::string_view key, std::string_view value) {
  if (!CanStore(section, key, value)) return std::make_error_code(std::errc::invalid_argument);

  std::optional<std::size_t> header;
  std::optional<std::size_t> lastKey;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (const auto name = SectionName(lines_[i].Text)) {
      // The scan stops at the same place Find does, so Set never touches a later section of the
      // same name.
      if (header) break;
      if (SameName(*name, section)) header = i;
      continue;
    }
    if (!header) continue;
    const auto keyLine = ParseKeyLine(lines_[i].Text);
    if (!keyLine) continue;
    if (SameName(keyLine->Key, key)) {
      // The key keeps the spelling it has in the file.
      lines_[i].Text = std::string(keyLine->Key) + "=" + std::string(value);
      return {};
    }
    // Only key lines move this mark. A new key therefore goes after the last key and before any
    // comments or blank lines that end the section.
    lastKey = i;
  }

  const std::string keyText = std::string(key) + "=" + std::string(value);
  if (header) {
    const std::size_t after = lastKey ? *lastKey : *header;
    // The line before the new one may be the file's last line without an end; it gets one here, so
    // the new key does not run into it.
    if (lines_[after].End.empty()) lines_[after].End = newLine_;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(after + 1), Line{keyText, newLine_});
    return {};
  }
  // The same applies when a section is added at the end of a text whose last line has no end.
  if (!lines_.empty() && lines_.back().End.empty()) lines_.back().End = newLine_;
  std::string sectionLine = "[";
  sectionLine += section;
  sectionLine += ']';
  lines_.push_back({std::move(sectionLine), newLine_});
  lines_.push_back({keyText, newLine_});
  return {};
}

std::string ProfileText::Text() const {
  std::string text;
  for (const Line& line : lines_) text += line.Text + line.End;
  return text;
}

}  // namespace kv
