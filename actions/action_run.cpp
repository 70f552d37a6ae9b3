/*
 * Counts and runs one infected-file action over a report. FilesToActUpon builds a mask of the
 * flags that make the chosen action pass an entry over, then counts the acted-upon entries without
 * them. RunInfectedFileAction wraps the loop in SendHold and SendRelease, hands each entry to
 * ActOnEntry and reports through whichever hooks are set.
 */
#include "actions/action_run.h"

namespace kv {

std::size_t FilesToActUpon(const ReportList& report, InfectedFileAction action) {
  std::uint32_t passedOver = 0;
  switch (action) {
    case InfectedFileAction::Move: passedOver = ReportFlags::rfMoved; break;
    case InfectedFileAction::Delete: passedOver = ReportFlags::rfDeleted; break;
    // Clean passes over moved and deleted entries, as ActOnEntry does; Copy and ChangeExtension
    // keep a zero mask, so every acted-upon entry counts.
    case InfectedFileAction::Clean: passedOver = ReportFlags::rfMoved | ReportFlags::rfDeleted; break;
    case InfectedFileAction::Copy:
    case InfectedFileAction::ChangeExtension: break;
  }
  std::size_t count = 0;
  for (std::size_t index = 0; index < report.size(); ++index) {
    const ReportEntry* entry = report.at(index);
    if (IsActedUpon(*entry) && (entry->Flags & passedOver) == 0) ++count;
  }
  return count;
}

ActionRunEnd RunInfectedFileAction(ReportList& report, const ActionRequest& request, const DriverLink& driver,
                                   const ActionHooks& hooks) {
  const auto cancelRequested = [&hooks] { return hooks.CancelRequested && hooks.CancelRequested(); };

  // Whether a resident scanner listens or not, the work goes on.
  driver.SendHold();
  for (std::size_t index = 0; index < report.size() && !cancelRequested(); ++index) {
    if (hooks.Pump) hooks.Pump();
    ReportEntry* entry = report.at(index);
    if (entry != nullptr && IsActedUpon(*entry)) {
      if (hooks.ShowTarget) hooks.ShowTarget(std::string(entry->TextOrEmpty()));
      const ActionOutcome outcome = ActOnEntry(*entry, request, hooks.ShowStep);
      if (hooks.Acted && outcome.Kind != ActionOutcome::Result::NothingToDo) hooks.Acted(*entry, outcome);
    }
    if (hooks.EntryDone) hooks.EntryDone(index);
  }
  driver.SendRelease();
  // Cancel is asked again here, so a cancel that comes during the last entry still ends as
  // Cancelled.
  return cancelRequested() ? ActionRunEnd::Cancelled : ActionRunEnd::Completed;
}

}  // namespace kv
