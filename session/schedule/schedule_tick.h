#pragma once
// The scheduled scan's test on each tick of the main window's timer.
//
// The day matches on the day of the month, on the weekday, or every day; only
// then the month; only then the moment is due when hour and minute are those
// chosen. Fired keeps the later ticks of the due minute from requesting the
// scan again; it is cleared on the first tick of a matching day and month
// whose minute is another, so the next occurrence (the next day, week or
// month) starts again.
//
// The hour control offers 1 to 24 while the clock runs from 0 to 23: an hour
// of 24 stands for midnight, the hour 0 of the chosen day.

#include <ctime>
#include <functional>
#include <string>

#include "session/schedule/scan_schedule.h"

namespace kv {

// The picture of the clock in Status2: 24-hour time, then the date.

// Asks the main window for a scan of its resource list (WM_SCANREQUEST);
// the schedule always asks for every entry, index kEveryEntry.
using ScheduledScanPoster = std::function<void(int entryIndex)>;
inline constexpr int kEveryEntry = -1;

// What the main window knows at the tick.
struct ScheduleTickState {
  // The window cannot start a scan now (a scan or an action runs, the About
  // box is open): nothing is tested.
  bool Busy = false;
  bool TimerActive = false;  // SpeedButton6 is down
};

// The current local time, read once per tick.
std::tm CurrentLocalTime();

// The clock caption for `now`.
std::string ClockCaption(const std::tm& now);

// The schedule's part of the tick at the local time `now`: posts the request
// (at most once per occurrence) when the moment is due.
void ScheduleTick(ScanSchedule& schedule, const ScheduleTickState& state, const std::tm& now,
                  const ScheduledScanPoster& post);

}  // namespace kv
