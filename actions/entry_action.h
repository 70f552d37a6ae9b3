#pragma once
// One action on one report entry: what is done to the file the entry names,
// and the outcome flag the entry is marked with. Nothing is ever shown as an
// error: a failed copy, delete or rename leaves the entry as it was (a move
// whose source stays is only a copy), a failed clean marks it rfCleanFailed.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "actions/outside_cleaner.h"
#include "report/report_list.h"

namespace kv {

// The actions in the order of the action list.
enum class InfectedFileAction : int { Copy = 0, Move = 1, Delete = 2, ChangeExtension = 3, Clean = 4 };
inline constexpr int kInfectedFileActionCount = 5;

struct ActionRequest {
  InfectedFileAction Action = InfectedFileAction::Copy;
  // Where copy and move put the files, ending with "/"; empty for the others.
  std::string DestinationFolder;
  // The program folder, ending with "/": the outside cleaner lives there.
  std::string ProgramFolder;
  std::chrono::milliseconds CleanerTimeout = kCleanerTimeout;
};

// Tells which step is being done, so a window can name it; called as the
// action reaches it (a move only names itself once its copy is made).
using ShowActionStep = std::function<void(InfectedFileAction step)>;

// True for the entries an action works on: infected files and documents, and
// archives that hold a finding. Archive members are not files of their own.
bool IsActedUpon(std::uint32_t flags);

// True when `text` names a regular file that exists. The nested name of a
// member inside an archive ("/a.zip-->B.DOC") never does, even when a file of
// that very name happens to exist.
bool NamesFileOfItsOwn(const std::string& text);

// Does the request's action to the file named by the entry's Text and marks
// the entry with the outcome:
// - copy: rfCopied when the copy is whole;
// - move: nothing when already moved; after a whole copy the source is
//   deleted: rfMoved when it went, rfCopied when it is still there;
// - delete: nothing when already deleted; rfDeleted when the file went;
// - change of extension: after the rename, Text becomes the new path; a name
//   already taken is never replaced;
// - clean: nothing when deleted or moved; documents with macros lose their
//   macros, other files go to the outside cleaner; rfCleaned or
//   rfCleanFailed.
void ActOnEntry(ReportEntry& entry, const ActionRequest& request, const ShowActionStep& showStep = {});

}  // namespace kv
