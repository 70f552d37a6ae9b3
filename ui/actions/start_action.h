#pragma once
// Where the report window hands over the action chosen in its action list.

#include <QString>

#include "ui/actions/action_services.h"

class QWidget;

namespace kv {

class ReportList;

// What StartInfectedFileAction came to.
enum : int {
  kActionNotStarted = 0,  // a destination was not given, or no such action
  kActionDone = 1,        // the action ran over the whole report
  kActionCancelled = 2,   // the action was stopped before the end
};

// Applies action `action` of the action list (0 copy, 1 move, 2 delete,
// 3 change of extension, 4 clean) to every infected file of `report`, which
// the action marks with its outcome. `actionText` is the list's text for the
// action, the caption of its windows. Copy and move first ask for the
// destination folder, and delete asks once whether to delete the number of
// files it would (when there are any); cancelling either starts nothing. Returns, with one of the
// values above, when the action window has closed, so that the caller can
// repaint the views of the report.
int StartInfectedFileAction(int action, const QString& actionText, ReportList& report,
                            const ActionServices& services, QWidget* parent = nullptr);

}  // namespace kv
