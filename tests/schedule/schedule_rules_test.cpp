// The schedule's test on each timer tick, driven by a clock of the test's own:
// which days of a year a schedule is due on, and how often it asks for a scan.

#include <gtest/gtest.h>

#include <climits>
#include <ctime>
#include <string>
#include <vector>

#include "session/schedule/schedule_tick.h"

namespace kv {
namespace {

// A broken-down time with its weekday filled in (no time zone involved).
std::tm At(int year, int month, int day, int hour, int minute, int second = 0) {
  std::tm time{};
  time.tm_year = year - 1900;
  time.tm_mon = month - 1;
  time.tm_mday = day;
  time.tm_hour = hour;
  time.tm_min = minute;
  time.tm_sec = second;
  const std::time_t seconds = ::timegm(&time);
  ::gmtime_r(&seconds, &time);
  return time;
}

std::string Stamp(const std::tm& time) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d %02d:%02d", time.tm_mon + 1, time.tm_mday, time.tm_hour, time.tm_min);
  return text;
}

ScanSchedule Schedule(int day, int month, int hour, int minute) { return {day, month, hour, minute, false}; }

constexpr ScheduleTickState kActive{.Busy = false, .TimerActive = true};

// Runs the schedule through a whole year with a tick in every minute and
// returns the moments at which it asked for a scan.
std::vector<std::string> RequestsInYear(ScanSchedule schedule, int year) {
  std::vector<std::string> requests;
  std::tm now{};
  const ScheduledScanPoster post = [&](int entry) {
    EXPECT_EQ(entry, kEveryEntry);
    requests.push_back(Stamp(now));
  };
  for (std::tm day = At(year, 1, 1, 0, 0); day.tm_year == year - 1900;
       day = At(year, day.tm_mon + 1, day.tm_mday + 1, 0, 0)) {
    now = day;
    for (int minuteOfDay = 0; minuteOfDay < 24 * 60; ++minuteOfDay) {
      now.tm_hour = minuteOfDay / 60;
      now.tm_min = minuteOfDay % 60;
      ScheduleTick(schedule, kActive, now, post);
    }
  }
  return requests;
}

struct YearCase {
  const char* name;
  ScanSchedule schedule;
  std::size_t count;
  std::string first;  // the first three requests
};

// 2023 starts on a Sunday and is not a leap year.
TEST(ScheduleRules, DaysOfTheYearARequestComesOn) {
  const YearCase cases[] = {
      {"day 31, every month: only months with 31 days", Schedule(30, kEveryMonthItem, 10, 30), 7,
       "01-31 10:30 03-31 10:30 05-31 10:30"},
      {"every day, every month at 10:30: once a day", Schedule(kEveryDayItem, kEveryMonthItem, 10, 30), 365,
       "01-01 10:30 01-02 10:30 01-03 10:30"},
      {"day 1 whatever its weekday", Schedule(0, kEveryMonthItem, 8, 0), 12, "01-01 08:00 02-01 08:00 03-01 08:00"},
      {"day 2 in January: that date only", Schedule(1, 0, 8, 0), 1, "01-02 08:00"},
      {"Monday, every month: weekdays only", Schedule(32, kEveryMonthItem, 9, 5), 52,
       "01-02 09:05 01-09 09:05 01-16 09:05"},
      {"Sunday in January", Schedule(31, 0, 9, 5), 5, "01-01 09:05 01-08 09:05 01-15 09:05"},
      {"Saturday in December", Schedule(37, 11, 23, 59), 5, "12-02 23:59 12-09 23:59 12-16 23:59"},
      {"every day in February", Schedule(kEveryDayItem, 1, 12, 0), 28, "02-01 12:00 02-02 12:00 02-03 12:00"},
      {"day 29 of February in a common year", Schedule(28, 1, 12, 0), 0, ""},
      {"hour 24 is midnight of the chosen day", Schedule(14, 5, 24, 0), 1, "06-15 00:00"},
      {"no day chosen", Schedule(kNothingChosen, kEveryMonthItem, 10, 30), 0, ""},
      {"no month chosen", Schedule(kEveryDayItem, kNothingChosen, 10, 30), 0, ""},
      {"minute outside the clock", Schedule(kEveryDayItem, kEveryMonthItem, 10, 60), 0, ""},
      {"values at the ends of the integer range", Schedule(INT_MAX, INT_MIN, INT_MAX, INT_MIN), 0, ""},
      {"values below the ends of the integer range", Schedule(INT_MIN, INT_MAX, INT_MIN, INT_MAX), 0, ""},
  };
  for (const YearCase& c : cases) {
    const std::vector<std::string> requests = RequestsInYear(c.schedule, 2023);
    std::string first;
    for (std::size_t i = 0; i < requests.size() && i < 3; ++i) first += (i ? " " : "") + requests[i];
    EXPECT_EQ(requests.size(), c.count) << c.name;
    EXPECT_EQ(first, c.first) << c.name;
  }
}

TEST(ScheduleRules, DayThirtyOneOfALeapFebruaryNeverComes) {
  EXPECT_EQ(RequestsInYear(Schedule(30, 1, 10, 30), 2024).size(), 0u);
  EXPECT_EQ(RequestsInYear(Schedule(28, 1, 10, 30), 2024).size(), 1u);
}

// The ticks of one day as the timer gives them (every 1.5 s) around the due
// minute, with a scan running for part of the time.
TEST(ScheduleRules, AScanEndingInsideTheDueMinuteIsNotStartedAgain) {
  ScanSchedule schedule = Schedule(kEveryDayItem, kEveryMonthItem, 10, 30);
  std::vector<std::string> requests;
  bool scanRunning = false;
  const auto tick = [&](const std::tm& now) {
    ScheduleTick(schedule, {.Busy = scanRunning, .TimerActive = true}, now,
                 [&](int) { requests.push_back(Stamp(now)); });
  };

  tick(At(2023, 5, 10, 10, 29, 58));
  tick(At(2023, 5, 10, 10, 30, 0));  // due: the scan starts
  scanRunning = true;
  for (int second = 1; second < 40; second += 2) tick(At(2023, 5, 10, 10, 30, second));
  scanRunning = false;  // the scan has ended within the minute
  for (int second = 41; second < 60; second += 2) tick(At(2023, 5, 10, 10, 30, second));
  EXPECT_EQ(requests.size(), 1u);

  tick(At(2023, 5, 10, 10, 31, 0));
  tick(At(2023, 5, 11, 10, 29, 59));
  tick(At(2023, 5, 11, 10, 30, 1));  // the next day's occurrence
  EXPECT_EQ(requests, (std::vector<std::string>{"05-10 10:30", "05-11 10:30"}));
}

TEST(ScheduleRules, NothingIsRequestedWithTheToggleUpOrDuringAScan) {
  const ScheduleTickState states[] = {
      {.Busy = false, .TimerActive = false},
      {.Busy = true, .TimerActive = true},
      {.Busy = true, .TimerActive = false},
  };
  for (const ScheduleTickState& state : states) {
    ScanSchedule schedule = Schedule(kEveryDayItem, kEveryMonthItem, 10, 30);
    int requests = 0;
    for (int second = 0; second < 60; second += 2) {
      ScheduleTick(schedule, state, At(2023, 5, 10, 10, 30, second), [&](int) { ++requests; });
    }
    EXPECT_EQ(requests, 0) << state.Busy << state.TimerActive;
    EXPECT_FALSE(schedule.Fired);
  }
}

// A day that does not match leaves Fired alone: only a matching day clears it,
// on a tick in another minute.
TEST(ScheduleRules, FiredIsClearedOnlyOnAMatchingDay) {
  ScanSchedule schedule = Schedule(32, kEveryMonthItem, 10, 30);  // Mondays
  schedule.Fired = true;
  ScheduleTick(schedule, kActive, At(2023, 5, 9, 10, 31), {});  // a Tuesday
  EXPECT_TRUE(schedule.Fired);
  ScheduleTick(schedule, kActive, At(2023, 5, 15, 10, 29), {});  // the next Monday
  EXPECT_FALSE(schedule.Fired);
}

TEST(ScheduleRules, ClockCaptionShowsTimeThenDate) {
  EXPECT_EQ(ClockCaption(At(2023, 3, 5, 7, 8, 9)), "07.08.09 - 05/03/2023");
  EXPECT_EQ(ClockCaption(At(2023, 12, 31, 23, 59, 58)), "23.59.58 - 31/12/2023");
}

}  // namespace
}  // namespace kv
