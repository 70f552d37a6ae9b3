#pragma once
// The scheduled scan as the main window carries it: the toggle SpeedButton6 on
// the Drives page and the menu item Attivatimer1 always agree; switching on
// asks for the moment in the scheduler dialog (cancel leaves it off). The
// window's timer tick hands the schedule its test, which asks for a scan of
// the resource list when the moment is due.

#include <ctime>
#include <string>

#include "session/schedule/scan_schedule.h"
#include "session/schedule/schedule_tick.h"
#include "ui/mainwindow/page_services.h"

class QAction;
class QToolButton;
class QWidget;

namespace kv {

class ScheduleToggle {
 public:
  // `dialogParent` is the window the scheduler dialog belongs to.
  ScheduleToggle(const PageServices& services, QToolButton& speedButton6, QAction& attivatimer1,
                 QWidget* dialogParent);

  // The state read at start; the toggle as it is.
  void SetActive(bool active);
  bool Active() const;

  // LoadScanSchedule: the moment stored in the settings file.
  void LoadScanSchedule();
  const ScanSchedule& Schedule() const { return scanSchedule_; }

  // The one handler of the toggle and the menu item; the menu item flips the toggle.
  void SpeedButton6Click(bool fromMenu);

  // The tick's test at `now`; `busy`: the window cannot start a scan now.
  void Tick(const std::tm& now, bool busy, const ScheduledScanPoster& post);

 private:
  const PageServices& services_;
  QToolButton& speedButton6_;
  QAction& attivatimer1_;
  QWidget* dialogParent_;
  ScanSchedule scanSchedule_;
};

}  // namespace kv
