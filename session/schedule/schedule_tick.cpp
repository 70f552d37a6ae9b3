#include "session/schedule/schedule_tick.h"

#include "session/datetime/format_date_time.h"

namespace kv {

namespace {

constexpr std::int32_t kMidnightItem = 24;

// The fields are compared by moving the clock's side, so that a stored value
// at the ends of the integer range (the settings file is anyone's) cannot
// overflow.
bool DayMatches(const ScanSchedule& schedule, const std::tm& now) {
  const int weekday = now.tm_wday + 1;  // Sunday = 1
  return now.tm_mday - 1 == schedule.Day || weekday + (kFirstWeekdayItem - 1) == schedule.Day ||
         schedule.Day == kEveryDayItem;
}

bool MonthMatches(const ScanSchedule& schedule, const std::tm& now) {
  return now.tm_mon == schedule.Month || schedule.Month == kEveryMonthItem;
}

}  // namespace

std::tm CurrentLocalTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  return local;
}

std::string ClockCaption(const std::tm& now) { return FormatDateTime(kClockPicture, now); }

void ScheduleTick(ScanSchedule& schedule, const ScheduleTickState& state, const std::tm& now,
                  const ScheduledScanPoster& post) {
  if (state.Busy || !state.TimerActive) return;
  if (!DayMatches(schedule, now) || !MonthMatches(schedule, now)) return;

  if (now.tm_min != schedule.Minute) schedule.Fired = false;
  const int hour = schedule.Hour == kMidnightItem ? 0 : schedule.Hour;
  const bool due = now.tm_hour == hour && now.tm_min == schedule.Minute;
  if (due && !schedule.Fired) {
    if (post) post(kEveryEntry);
    schedule.Fired = true;
  }
}

}  // namespace kv
