#include "actions/entry_action.h"

#include <sys/stat.h>

#include "actions/copy_file.h"
#include "actions/extension_change.h"
#include "platform/files/file_calls.h"
#include "scan/macro/macro_removal.h"

namespace kv {

namespace {

// How the scanner names a member inside an archive, after the archive's path.
constexpr const char* kNestedNameMark = "-->";

void Show(const ShowActionStep& showStep, InfectedFileAction step) {
  if (showStep) showStep(step);
}

bool HasFlag(const ReportEntry& entry, std::uint32_t flag) { return (entry.Flags & flag) != 0; }

bool CleanFile(const ReportEntry& entry, const std::string& path, const ActionRequest& request) {
  if (!NamesFileOfItsOwn(path)) return false;
  // A document with macros loses them in place; anything else is for the
  // outside cleaner.
  if (HasFlag(entry, ReportFlags::rfAutoMacro) || HasFlag(entry, ReportFlags::rfMacroVirus)) {
    return RemoveMacros(path);
  }
  return RunOutsideCleaner(path, request.ProgramFolder, request.CleanerTimeout);
}

}  // namespace

bool IsActedUpon(std::uint32_t flags) {
  return (flags & (ReportFlags::rfInfectedFile | ReportFlags::rfInfectedArchive)) != 0;
}

bool NamesFileOfItsOwn(const std::string& text) {
  if (text.empty() || text.find(kNestedNameMark) != std::string::npos) return false;
  struct stat info {};
  return ::stat(text.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void ActOnEntry(ReportEntry& entry, const ActionRequest& request, const ShowActionStep& showStep) {
  const std::string path(entry.TextOrEmpty());
  switch (request.Action) {
    case InfectedFileAction::Copy:
      Show(showStep, InfectedFileAction::Copy);
      if (NamesFileOfItsOwn(path) && CopyFileTo(path, request.DestinationFolder) == CopyResult::Copied) {
        entry.Flags |= ReportFlags::rfCopied;
      }
      break;

    case InfectedFileAction::Move:
      if (HasFlag(entry, ReportFlags::rfMoved)) break;
      if (!NamesFileOfItsOwn(path) || CopyFileTo(path, request.DestinationFolder) != CopyResult::Copied) break;
      Show(showStep, InfectedFileAction::Move);
      // The copy is whole and safe in the destination either way; a source
      // that will not go is still there, so the entry says copied, not moved,
      // and a later delete or clean still reaches the file.
      entry.Flags |= sys::Unlink(path) == 0 ? ReportFlags::rfMoved : ReportFlags::rfCopied;
      break;

    case InfectedFileAction::Delete:
      if (HasFlag(entry, ReportFlags::rfDeleted)) break;
      Show(showStep, InfectedFileAction::Delete);
      if (NamesFileOfItsOwn(path) && sys::Unlink(path) == 0) entry.Flags |= ReportFlags::rfDeleted;
      break;

    case InfectedFileAction::ChangeExtension: {
      Show(showStep, InfectedFileAction::ChangeExtension);
      if (!NamesFileOfItsOwn(path)) break;
      const std::string renamed = ChangedExtensionPath(path);
      if (RenameWithoutReplacing(path, renamed)) entry.Text = renamed;
      break;
    }

    case InfectedFileAction::Clean:
      Show(showStep, InfectedFileAction::Clean);
      if (HasFlag(entry, ReportFlags::rfDeleted) || HasFlag(entry, ReportFlags::rfMoved)) break;
      entry.Flags |= CleanFile(entry, path, request) ? ReportFlags::rfCleaned : ReportFlags::rfCleanFailed;
      break;
  }
}

}  // namespace kv
