#include "scan/macro/macro_removal.h"

#include <algorithm>
#include <array>

#include "platform/files/backup_copy.h"
#include "scan/compound/compound_document.h"

namespace kv {

namespace {

constexpr std::uint8_t kBlank = 0x20;
constexpr std::size_t kBlankBlock = 4096;

// Overwrites the macro's text so that it decrypts to blanks. The length comes
// from the document; the stream's chain ends a text that claims more, and the
// write then stops short.
bool BlankMacroText(CompoundDocument& document, const MacroDescriptor& macro) {
  std::array<std::uint8_t, kBlankBlock> blanks;
  blanks.fill(static_cast<std::uint8_t>(macro.Key ^ kBlank));
  std::uint64_t done = 0;
  while (done < macro.TextLength) {
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(macro.TextLength - done, kBlankBlock));
    document.SetStreamPos(std::uint64_t{macro.TextOffset} + done);
    if (document.WriteStream(std::span<const std::uint8_t>(blanks.data(), count)) != count) return false;
    done += count;
  }
  return true;
}

// Blanks every macro; false when a write did not go through whole.
bool BlankMacros(CompoundDocument& document) {
  bool allWritten = true;
  do {
    // The names are blanked in the table in memory, which goes back whole below.
    document.FindMacroNames();
    std::ranges::fill(document.CurrentMacroName(), kBlank);
    std::ranges::fill(document.CurrentFirstListText(), kBlank);
    if (!BlankMacroText(document, document.CurrentMacro())) allWritten = false;
  } while (document.NextMacro() == NextMacroResult::Moved);

  document.SetStreamPos(document.TableOffset());
  if (document.WriteStream(document.Table()) != document.Table().size()) allWritten = false;
  return allWritten;
}

}  // namespace

bool RemoveMacros(const std::string& path) {
  CompoundDocument document;
  if (document.OpenWordDocument(path, DocumentAccess::ReadWrite) != DocumentStatus::Opened) {
    document.CloseWordDocument();
    return false;
  }
  const int fd = document.FileDescriptor();
  BackupCopy backup;
  if (backup.Make(path, fd)) {
    document.CloseWordDocument();
    return false;
  }
  const bool whole = BlankMacros(document);
  // A text cut short by the document itself (it claims more than its stream
  // holds) leaves the rest blanked: the answer is false, but what could be
  // disarmed stays disarmed. A read or write the disk refused, or a sync that failed,
  // puts the document back as it was; should that fail too, the backup stays
  // beside it.
  const bool onDisk = !document.DiskError() && !backup.Done(fd);
  if (!onDisk && !backup.Path().empty()) static_cast<void>(backup.Restore(fd));
  document.CloseWordDocument();
  return whole && onDisk;
}

}  // namespace kv
