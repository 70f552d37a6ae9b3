/*
 * Keeps the schedule toggle and its menu item in step and owns the loaded schedule. A click on
 * either goes through SpeedButton6Click, which opens the scheduler dialog when switching on and
 * copies the toggle's final state back to the menu item. Tick hands the schedule test the toggle's
 * state along with the window's busy flag.
 */
#include "ui/mainwindow/schedule_toggle.h"

#include <QAction>
#include <QToolButton>

#include "platform/profile/profile_file.h"
#include "ui/scheduledialog/scheduler_dialog.h"

namespace kv {

ScheduleToggle::ScheduleToggle(const PageServices& services, QToolButton& speedButton6, QAction& attivatimer1,
                               QWidget* dialogParent)
    : services_(services), speedButton6_(speedButton6), attivatimer1_(attivatimer1), dialogParent_(dialogParent) {}

void ScheduleToggle::SetActive(bool active) {
  speedButton6_.setChecked(active);
  attivatimer1_.setChecked(active);
}

bool ScheduleToggle::Active() const { return speedButton6_.isChecked(); }

void ScheduleToggle::LoadScanSchedule() {
  kv::LoadScanSchedule(scanSchedule_, ProfileFile(services_.SettingsFile));
}

void ScheduleToggle::SpeedButton6Click(bool fromMenu) {
  // The menu item has already flipped its check mark: the toggle follows it.
  if (fromMenu) speedButton6_.setChecked(attivatimer1_.isChecked());
  if (speedButton6_.isChecked()) {
    SchedulerDialogServices services;
    services.SettingsFile = services_.SettingsFile;
    services.MessageText = services_.MessageText();
    services.ColourDepth = services_.ColourDepth;
    services.LoadPicture = services_.LoadPicture;
    services.ShowError = services_.ShowError;
    services.RunModal = services_.RunModal();
    // A dialog that does not return a moment turns the toggle back off, so switching on takes
    // effect only with a chosen moment.
    if (!ChooseScanSchedule(services, scanSchedule_, dialogParent_)) speedButton6_.setChecked(false);
  }
  // Runs on every path, so a menu click that the dialog turned down clears the menu's check mark
  // again.
  attivatimer1_.setChecked(speedButton6_.isChecked());
}

void ScheduleToggle::Tick(const std::tm& now, bool busy, const ScheduledScanPoster& post) {
  ScheduleTick(scanSchedule_, {.Busy = busy, .TimerActive = Active()}, now, post);
}

}  // namespace kv
