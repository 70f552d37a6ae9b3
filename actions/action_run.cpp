#include "actions/action_run.h"

namespace kv {

ActionRunEnd RunInfectedFileAction(ReportList& report, const ActionRequest& request, const DriverLink& driver,
                                   const ActionHooks& hooks) {
  const auto cancelRequested = [&hooks] { return hooks.CancelRequested && hooks.CancelRequested(); };

  // Whether a resident scanner listens or not, the work goes on.
  driver.SendHold();
  for (std::size_t index = 0; index < report.size() && !cancelRequested(); ++index) {
    if (hooks.Pump) hooks.Pump();
    ReportEntry* entry = report.at(index);
    if (entry != nullptr && IsActedUpon(entry->Flags)) {
      if (hooks.ShowTarget) hooks.ShowTarget(std::string(entry->TextOrEmpty()));
      ActOnEntry(*entry, request, hooks.ShowStep);
    }
    if (hooks.EntryDone) hooks.EntryDone(index);
  }
  driver.SendRelease();
  return cancelRequested() ? ActionRunEnd::Cancelled : ActionRunEnd::Completed;
}

}  // namespace kv
