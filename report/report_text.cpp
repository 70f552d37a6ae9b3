/*
 * Builds a report line's text into `out`: the entry's Text, then one space-separated status word
 * for each flag that calls for one, in a fixed order. For example, Text "a.exe" with
 * rfInfectedFile and detail "X" gives "a.exe <Infected> X".
 */
#include "report/report_text.h"

namespace kv {

std::uint32_t ReportEntryText(const ReportEntry& entry, const StatusWords& words, std::string& out) {
  using namespace ReportFlags;
  const std::uint32_t flags = entry.Flags;
  out.assign(entry.TextOrEmpty());

  // Every appended word brings its own leading space, so `out` never ends with a space.
  auto word = [&out](const std::string& text) {
    out += ' ';
    out += text;
  };
  // Each infection flag adds the Infected word followed by the entry's detail, so an entry with
  // several of these flags repeats the detail.
  auto infectedBy = [&](void) {
    word(words.Infected);
    out += ' ';
    out += entry.DetailOrEmpty();
  };

  if (flags & rfInfectedArchive) word(words.InfectedArchive);
  if (flags & rfInfectedSystemArea) infectedBy();
  if (flags & rfInfectedFile) infectedBy();
  if (flags & rfAutoMacro) word(words.AutoMacro);
  if (flags & rfInfectedMember) infectedBy();
  // A failed clean takes precedence: when both flags are set, only CleanFailed is written.
  if (flags & rfCleanFailed) {
    word(words.CleanFailed);
  } else if (flags & rfCleaned) {
    word(words.Cleaned);
  }
  if (flags & rfCopied) word(words.Copied);
  if (flags & rfMoved) word(words.Moved);
  if (flags & rfDeleted) word(words.Deleted);
  if (entry.ActionTarget) {
    // An empty To word is skipped, so the target path then follows the action word directly.
    if (!words.To.empty()) word(words.To);
    word(*entry.ActionTarget);
  }
  if (entry.ActionFailed) word(words.ActionFailed);
  // The reason is a whole phrase of its own, already in the user's language.
  if (flags & rfNotScanned) word(std::string(entry.DetailOrEmpty()));
  return flags;
}

}  // namespace kv
