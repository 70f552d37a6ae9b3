/*
 * Parses the PACKAGE setup script into file entries, a menu group and menu items, checking the
 * whole text before returning. ReadPackageScript loads the file's bytes and passes them to
 * ParsePackageScript. That function converts every line from CP1252 to UTF-8, then walks the lines
 * with a single index: prompt, archive and target lines until a "-", then the group line, then
 * "file,title" entries until another "-" or the end. The first structural problem returns at once
 * as Malformed with a quoted description, and only a complete pass sets Read.
 */
#include "setup/script/package_script.h"

#include "catalogue/cp1252.h"
#include "platform/profile/text_lines.h"
#include "platform/files/whole_file.h"

namespace kv {

namespace {

// Only the outcome and the problem text are set; Script stays empty, so a caller has no
// half-parsed script to act on.
PackageScriptRead Malformed(std::string problem) {
  PackageScriptRead read;
  read.Result = PackageScriptRead::Outcome::Malformed;
  read.Problem = std::move(problem);
  return read;
}

// Appended piece by piece: the same text as a concatenation, which GCC 12's
// release build warns about falsely (-Wrestrict).
std::string Quoted(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted += '"';
  quoted += text;
  quoted += '"';
  return quoted;
}

// An empty line is not a prompt, so it falls through and is read as an archive line.
bool IsPrompt(std::string_view line) { return !line.empty() && line.front() == '#'; }

}  // namespace

std::string PromptText(std::string_view promptLine) {
  // The length and the rest of the line are kept, so "#Insert DISK2" becomes " Insert DISK2"; an
  // empty line stays empty.
  std::string text(promptLine);
  if (!text.empty()) text.front() = ' ';
  return text;
}

bool IsPlainFileName(std::string_view name) {
  // Any ".." substring is refused, so "a..b" fails as well as "..".
  if (name.empty() || name.find('/') != std::string_view::npos || name.find("..") != std::string_view::npos ||
      name == ".")
    return false;
  for (const char c : name) {
    // The cast lets bytes 0x80 and above through, as in UTF-8 text converted from CP1252; only C0
    // controls and DEL are refused.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  }
  return true;
}

PackageScriptRead ParsePackageScript(std::string_view text) {
  PackageScriptRead read;
  PackageScript& script = read.Script;
  // Every line is converted, including any after the closing "-", so Lines holds the whole script.
  for (const TextLine& line : SplitLines(text)) script.Lines.push_back(Cp1252ToUtf8(line.Text));
  const std::vector<std::string>& lines = script.Lines;

  // The file entries, up to the "-" that stands where an archive line would.
  std::size_t next = 0;
  bool ended = false;
  while (next < lines.size() && !ended) {
    std::optional<std::string> prompt;
    if (IsPrompt(lines[next])) {
      prompt = lines[next++];
      // Without this check, lines[next] would be read past the end when the prompt is the last
      // line.
      if (next == lines.size()) return Malformed("the package script ends after the prompt line " + Quoted(*prompt));
    }
    if (lines[next] == "-") {
      // The prompt that stands before "-" is kept here rather than dropped.
      script.PromptBeforeEnd = prompt;
      ended = true;
      ++next;
      break;
    }
    // Only the target is checked by IsPlainFileName; the archive name is stored as read. For
    // example, "#Insert DISK2", "a.zip", "a" gives one entry with that prompt.
    PackageFileEntry entry{prompt, lines[next++], {}};
    if (next == lines.size())
      return Malformed("the package script ends before the target line of " + Quoted(entry.Archive));
    entry.Target = lines[next++];
    if (!IsPlainFileName(entry.Target))
      return Malformed("the target " + Quoted(entry.Target) + " is not a plain file name in the destination folder");
    script.Files.push_back(std::move(entry));
  }

  // This is also reached when the file loop used up every line without a "-", so a script of
  // archive and target pairs alone is malformed.
  if (next == lines.size()) return Malformed("the package script ends before the group line");
  script.Group = lines[next++];
  if (script.Group.empty()) return Malformed("the group line is empty");

  // An empty line here has no comma and is refused. Lines after a second "-" are ignored but still
  // appear in Lines.
  for (; next < lines.size() && lines[next] != "-"; ++next) {
    const std::string& line = lines[next];
    const std::size_t comma = line.find(',');
    if (comma == std::string::npos) return Malformed("the entry line " + Quoted(line) + " has no comma before its title");
    // The line is split at the first comma only: "karvelon,Karvelon antivirus" gives "karvelon"
    // and "Karvelon antivirus". An empty name before the comma fails the next check.
    PackageItem item{line.substr(0, comma), line.substr(comma + 1)};
    if (!IsPlainFileName(item.FileName))
      return Malformed("the entry " + Quoted(item.FileName) + " is not a plain file name in the destination folder");
    script.Items.push_back(std::move(item));
  }
  read.Result = PackageScriptRead::Outcome::Read;
  return read;
}

PackageScriptRead ReadPackageScript(const std::string& path) {
  const FileContents contents = ReadWholeFile(path);
  // A read error returns a default result, which is NotFound with an empty Problem.
  if (contents.Error) return {};
  return ParsePackageScript(contents.Bytes);
}

}  // namespace kv
