#include "actions/entry_action.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "actions/copy_file.h"
#include "actions/extension_change.h"
#include "actions/scanned_file.h"
#include "platform/files/file_calls.h"
#include "scan/macro/macro_removal.h"

namespace kv {

namespace {

using Result = ActionOutcome::Result;

void Show(const ShowActionStep& showStep, InfectedFileAction step) {
  if (showStep) showStep(step);
}

bool HasFlag(const ReportEntry& entry, std::uint32_t flag) { return (entry.Flags & flag) != 0; }

ActionOutcome Done() { return {Result::Done, {}}; }

ActionOutcome Failed(ReportEntry& entry, std::string problem) {
  entry.ActionFailed = true;
  return {Result::Failed, std::move(problem)};
}

std::string Reason(int error) { return std::generic_category().message(error); }

// The file itself, opened for reading without following a link, and checked
// to be the one the scan found: the name may have been given to another
// file between the walk and the open.
OpenedFile OpenScannedFile(const ReportEntry& entry, const ReachedFile& reached, std::string& problem) {
  OpenedFile file = OpenForReadingAt(reached.Folder.Get(), reached.Name, false);
  struct stat info {};
  if (!file.Ok()) {
    problem = file.Error.message();
  } else if (::fstat(file.File.Get(), &info) != 0 || static_cast<std::uint64_t>(info.st_ino) != entry.Origin->Inode ||
             static_cast<std::uint64_t>(info.st_dev) != entry.Origin->Device) {
    problem = "it is not the file the scan found: another one has taken its place";
    file.Error = std::make_error_code(std::errc::invalid_argument);
  }
  return file;
}

// Copies the entry's file into the destination for a copy or a move; the
// target goes on the entry when the copy is whole.
bool CopyScannedFile(ReportEntry& entry, const ReachedFile& reached, const ActionRequest& request,
                     std::string& problem) {
  const OpenedFile file = OpenScannedFile(entry, reached, problem);
  if (!file.Ok()) return false;
  CopyOutcome copy = CopyOpenFileTo(file, reached.Name, request.DestinationFolder);
  switch (copy.Result) {
    case CopyResult::Copied:
      entry.ActionTarget = std::move(copy.Target);
      return true;
    case CopyResult::SameFile:
      problem = "the destination is the folder the file is in";
      return false;
    case CopyResult::Failed:
      break;
  }
  problem = std::move(copy.Problem);
  return false;
}

ActionOutcome Clean(ReportEntry& entry, const ActionRequest& request) {
  const ReachedFile reached = ReachScannedFile(entry);
  if (!reached.Ok()) {
    entry.Flags |= ReportFlags::rfCleanFailed;
    return {Result::Failed, reached.Problem};
  }
  bool cleaned = false;
  const bool macros = HasFlag(entry, ReportFlags::rfAutoMacro) || HasFlag(entry, ReportFlags::rfMacroVirus);
  if (macros) {
    // A document with macros loses them in place, named through the folder
    // the walk reached, so no part of its path is looked up again.
    cleaned = RemoveMacros(PathThroughDescriptor(reached.Folder) + reached.Name);
  } else {
    // The outside cleaner is another program and takes a path.
    cleaned = RunOutsideCleaner(std::string(entry.TextOrEmpty()), request.ProgramFolder, request.CleanerTimeout);
  }
  // The cleaner may have written a new file in the old one's place: that
  // file is the one a later action is meant for.
  struct stat info {};
  if (::fstatat(reached.Folder.Get(), reached.Name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)) {
    entry.Origin->Device = static_cast<std::uint64_t>(info.st_dev);
    entry.Origin->Inode = static_cast<std::uint64_t>(info.st_ino);
  }
  entry.Flags |= cleaned ? ReportFlags::rfCleaned : ReportFlags::rfCleanFailed;
  if (cleaned) return Done();
  return {Result::Failed, macros ? std::string("its macros could not be removed")
                                 : std::string("the outside cleaner ") + kCleanerFileName + " did not clean it"};
}

}  // namespace

bool IsActedUpon(std::uint32_t flags) {
  return (flags & (ReportFlags::rfInfectedFile | ReportFlags::rfInfectedArchive)) != 0;
}

bool IsActedUpon(const ReportEntry& entry) { return IsActedUpon(entry.Flags) && NamesScannedFile(entry); }

ActionOutcome ActOnEntry(ReportEntry& entry, const ActionRequest& request, const ShowActionStep& showStep) {
  if (request.Action == InfectedFileAction::Clean) {
    Show(showStep, InfectedFileAction::Clean);
    if (HasFlag(entry, ReportFlags::rfDeleted) || HasFlag(entry, ReportFlags::rfMoved)) return {};
    return Clean(entry, request);
  }
  if (request.Action == InfectedFileAction::Move && HasFlag(entry, ReportFlags::rfMoved)) return {};
  if (request.Action == InfectedFileAction::Delete && HasFlag(entry, ReportFlags::rfDeleted)) return {};
  entry.ActionFailed = false;
  if (request.Action != InfectedFileAction::Move) Show(showStep, request.Action);

  const ReachedFile reached = ReachScannedFile(entry);
  if (!reached.Ok()) return Failed(entry, reached.Problem);
  std::string problem;
  switch (request.Action) {
    case InfectedFileAction::Copy:
      if (!CopyScannedFile(entry, reached, request, problem)) return Failed(entry, problem);
      entry.Flags |= ReportFlags::rfCopied;
      return Done();

    case InfectedFileAction::Move:
      if (!CopyScannedFile(entry, reached, request, problem)) return Failed(entry, problem);
      Show(showStep, InfectedFileAction::Move);
      // The copy is whole and safe in the destination either way; a source
      // that will not go is still there, so the entry says copied, not moved,
      // and a later delete or clean still reaches the file.
      if (sys::UnlinkAt(reached.Folder.Get(), reached.Name) != 0) {
        const int error = errno;
        entry.Flags |= ReportFlags::rfCopied;
        return Failed(entry, "copied, but the file itself cannot be removed: " + Reason(error));
      }
      entry.Flags |= ReportFlags::rfMoved;
      return Done();

    case InfectedFileAction::Delete:
      if (sys::UnlinkAt(reached.Folder.Get(), reached.Name) != 0) return Failed(entry, Reason(errno));
      entry.Flags |= ReportFlags::rfDeleted;
      return Done();

    case InfectedFileAction::ChangeExtension: {
      const std::string renamed = ChangedExtensionPath(reached.Name, request.NewExtension);
      if (renamed == reached.Name) return Failed(entry, "it already has that extension");
      if (const int error = RenameWithoutReplacingAt(reached.Folder.Get(), reached.Name, reached.Folder.Get(), renamed)) {
        return Failed(entry, error == EEXIST ? "the name " + renamed + " is taken" : Reason(error));
      }
      const std::string text(entry.TextOrEmpty());
      entry.Text = text.substr(0, text.size() - reached.Name.size()) + renamed;
      return Done();
    }

    case InfectedFileAction::Clean:
      break;
  }
  return {};
}

}  // namespace kv
