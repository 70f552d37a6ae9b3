#pragma once
// The scheduled scan's moment: a day (of the month, of the week, or every
// day), a month (or every month), an hour and a minute, as the scheduler
// dialog TForm2 stores them in section "Timer" of the settings file. Day and
// Month are the item indexes of the dialog's lists, so the file keeps what
// the user picked; -1 is nothing picked, which never matches, so a schedule
// left unfinished never starts a scan.

#include <cstdint>

#include "platform/profile/profile_file.h"
#include "platform/files/whole_file.h"

namespace kv {

// Day: 0 to 30 are the days 1 to 31 of the month, 31 to 37 the weekdays
// Sunday to Saturday, 38 every day.
inline constexpr std::int32_t kFirstWeekdayItem = 31;
inline constexpr std::int32_t kEveryDayItem = 38;
inline constexpr std::int32_t kDayItems = 39;
// Month: 0 to 11 are January to December, 12 every month.
inline constexpr std::int32_t kEveryMonthItem = 12;
inline constexpr std::int32_t kMonthItems = 13;
inline constexpr std::int32_t kNothingChosen = -1;

struct ScanSchedule {
  std::int32_t Day = kNothingChosen;
  std::int32_t Month = kNothingChosen;
  std::int32_t Hour = 1;    // as entered: 1 to 24, where 24 is midnight
  std::int32_t Minute = 1;  // as entered: 0 to 59
  // The scan of the current occurrence has been requested.
  bool Fired = false;
  // The update page's upgrade runs before each scheduled scan ("Update" of
  // section "Timer"; off when missing).
  bool UpdateFirst = false;
};

// Reads "Day", "Month", "Hour" and "Min" of section "Timer" (defaults -1, -1,
// 1, 1: a missing file never makes anything due) and clears Fired.
void LoadScanSchedule(ScanSchedule& target, const ProfileFile& settings);

// Writes the four keys in the order "Day", "Month", "Hour", "Min", then
// "Update" when it is on or already in the file (a file that never had it on
// does not get it). The first write that fails stops the rest and is returned.
WriteStatus WriteScanSchedule(const ProfileFile& settings, const ScanSchedule& schedule);

}  // namespace kv
