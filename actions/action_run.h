#pragma once
// One action over the whole report: every infected file or archive the report
// lists, first to last, with the resident scanner told to hold off for the
// length of the run. The run belongs to the user-interface thread; it lets
// pending events through once per entry, which is when a cancel is seen.

#include <cstddef>
#include <functional>
#include <string>

#include "actions/entry_action.h"
#include "platform/driverlink/driver_link.h"
#include "report/report_list.h"

namespace kv {

// What the run asks and shows as it goes; every member may be empty.
struct ActionHooks {
  // Lets pending events through, once before each entry.
  std::function<void()> Pump;
  // Asked before each entry: true stops the run there.
  std::function<bool()> CancelRequested;
  // The path of the entry about to be acted upon.
  std::function<void(const std::string& path)> ShowTarget;
  ShowActionStep ShowStep;
  // The action was done, or failed, on the file of `entry` (an entry it had
  // nothing to do for is not told).
  std::function<void(const ReportEntry& entry, const ActionOutcome& outcome)> Acted;
  // Entry `index` is done (acted upon or passed over).
  std::function<void(std::size_t index)> EntryDone;
};

enum class ActionRunEnd { Completed, Cancelled };

// How many entries of `report` the action would act upon: those that
// IsActedUpon, less those already deleted or moved for the actions that pass
// them over (the number a question before a delete gives).
std::size_t FilesToActUpon(const ReportList& report, InfectedFileAction action);

// Sends DriverHold, acts on each entry of `report` that IsActedUpon while no
// cancel is requested, then sends DriverRelease, also after a cancel. An entry
// is looked up afresh after every pump, so a report that changed meanwhile is
// never read through a stale entry.
ActionRunEnd RunInfectedFileAction(ReportList& report, const ActionRequest& request, const DriverLink& driver,
                                   const ActionHooks& hooks = {});

}  // namespace kv
