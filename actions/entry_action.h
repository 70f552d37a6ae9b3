#pragma once
// One action on one report entry: what is done to the file the entry names,
// and the outcome the entry is marked with. A failed copy, delete or rename
// leaves the file as it was and the line says "action failed" (a move whose
// source stays is only a copy), a failed clean marks it rfCleanFailed; the
// reason comes back to the caller (kvscan prints it).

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
  // For a change of extension: the new extension without its dot, or empty
  // for the rule of extension_change.h (the window's).
  std::string NewExtension;
  // The program folder, ending with "/": the outside cleaner lives there.
  std::string ProgramFolder;
  std::chrono::milliseconds CleanerTimeout = kCleanerTimeout;
};

// What one action did to one entry's file.
struct ActionOutcome {
  enum class Result {
    Done,        // the action was done (a copy, a move, a delete, a rename, a clean)
    Failed,      // it could not be done; Problem says why
    NothingToDo  // the entry was already moved or deleted
  };
  Result Kind = Result::NothingToDo;
  std::string Problem;
};

// Tells which step is being done, so a window can name it; called as the
// action reaches it (a move only names itself once its copy is made).
using ShowActionStep = std::function<void(InfectedFileAction step)>;

// True for the flags of the lines an action works on: infected files and
// documents, and archives that hold a finding.
bool IsActedUpon(std::uint32_t flags);

// True for the entries an action works on: lines with such flags that name a
// file of its own the scan found. Archive members, and documents inside
// archives, are not files of their own.
bool IsActedUpon(const ReportEntry& entry);

// Does the request's action to the file the entry names, reached again from
// where the scan found it (scanned_file.h), and marks the entry with the
// outcome:
// - copy: rfCopied when the copy is whole; ActionTarget is the path it got
//   (numbered when the name was taken: nothing in the destination is ever
//   replaced);
// - move: nothing when already moved; after a whole copy the source is
//   deleted: rfMoved when it went, rfCopied when it is still there;
//   ActionTarget as for a copy;
// - delete: nothing when already deleted; rfDeleted when the file went;
// - change of extension: after the rename, Text becomes the new path; a name
//   already taken is never replaced;
// - clean: nothing when deleted or moved; documents with macros lose their
//   macros, other files go to the outside cleaner; rfCleaned or
//   rfCleanFailed.
// A copy, move, delete or change of extension that fails sets ActionFailed
// (cleared by the next action that works).
ActionOutcome ActOnEntry(ReportEntry& entry, const ActionRequest& request, const ShowActionStep& showStep = {});

}  // namespace kv
