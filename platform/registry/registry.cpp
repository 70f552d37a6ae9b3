/*
 * Stores registry keys as sections of a profile text file and string values as its key lines.
 * Every call reads the whole file through ReadText and works on the text; a change is written back
 * with ReplaceWholeFile. The reading calls treat any read failure as a missing key or value. The
 * writing calls return the read error instead of replacing a file they could not read. HasSection
 * reads section lines as ProfileText does, so CreateKey and SetString agree on which key exists.
 */
#include "platform/registry/registry.h"

#include <cerrno>

#include "platform/paths/paths.h"
#include "platform/profile/profile_text.h"
#include "platform/profile/text_lines.h"
#include "platform/files/whole_file.h"

namespace kv {

namespace {

// The file's text; a missing file is an empty registry, any other read
// failure is an error, since replacing the file would lose its keys.
std::error_code ReadText(const std::string& file, std::string& text) {
  FileContents contents = ReadWholeFile(file);
  // The error_code compares equal to the errc value through the generic category, so ENOENT from
  // open is caught here.
  if (contents.Error == std::errc::no_such_file_or_directory) {
    text.clear();
    return {};
  }
  if (contents.Error) return contents.Error;
  text = std::move(contents.Bytes);
  return {};
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

constexpr std::string_view kBlanks = " \t\v\f";

std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// A section line as the profile text reads it: "[", the name up to the first
// "]", blanks around the name and the line not counting.
bool HasSection(std::string_view text, std::string_view keyPath) {
  for (const TextLine& line : SplitLines(text)) {
    const std::string_view t = Trim(line.Text);
    if (t.empty() || t.front() != '[') continue;
    const std::size_t close = t.find(']');
    // Any matching section line counts, wherever it stands, and text after "]" is ignored: "[A] x"
    // holds key A.
    if (close != std::string_view::npos && SameName(Trim(t.substr(1, close - 1)), keyPath)) return true;
  }
  return false;
}

bool IsUsableKeyPath(std::string_view keyPath) {
  static constexpr std::string_view kRefused("]\r\n\0", 4);
  // These are the section rules of ProfileText::Set, plus a non-empty path. So a path accepted
  // here passes that check too.
  return !keyPath.empty() && Trim(keyPath) == keyPath && keyPath.find_first_of(kRefused) == std::string_view::npos;
}

std::error_code Write(const std::string& file, std::string_view text) {
  const WriteStatus status = ReplaceWholeFile(file, text);
  return status.Error;
}

}  // namespace

std::error_code Registry::CreateKey(std::string_view keyPath) const {
  if (!IsUsableKeyPath(keyPath)) return std::make_error_code(std::errc::invalid_argument);
  std::string text;
  if (std::error_code error = ReadText(file_, text)) return error;
  // A key that already exists needs no write, and the file is left untouched.
  if (HasSection(text, keyPath)) return {};
  // A text whose last line has no end gets an LF, so the new section line starts on its own line.
  if (!text.empty() && text.back() != '\n' && text.back() != '\r') text += "\n";
  text += '[';
  text += keyPath;
  text += "]\n";
  return Write(file_, text);
}

std::error_code Registry::SetString(std::string_view keyPath, std::string_view name, std::string_view value) const {
  if (!IsUsableKeyPath(keyPath)) return std::make_error_code(std::errc::invalid_argument);
  std::string text;
  if (std::error_code error = ReadText(file_, text)) return error;
  ProfileText profile(text);
  // A name or value that ProfileText refuses returns invalid_argument before anything is written.
  if (std::error_code error = profile.Set(keyPath, name, value)) return error;
  return Write(file_, profile.Text());
}

std::optional<std::string> Registry::ReadString(std::string_view keyPath, std::string_view name) const {
  std::string text;
  // A read error gives nullopt, the same answer as a missing value.
  if (ReadText(file_, text)) return std::nullopt;
  return ProfileText(text).Find(keyPath, name);
}

bool Registry::HasKey(std::string_view keyPath) const {
  std::string text;
  if (ReadText(file_, text)) return false;
  return HasSection(text, keyPath);
}

std::string DefaultRegistryFile() { return SettingsFolder() + "registry.ini"; }

}  // namespace kv
