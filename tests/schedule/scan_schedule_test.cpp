// The stored schedule: section "Timer" of the settings file.

#include <gtest/gtest.h>

#include "session/schedule/scan_schedule.h"
#include "tests/support/files/scratch_folder.h"

namespace kv {
namespace {

struct LoadCase {
  const char* name;
  const char* file;  // nullptr: no settings file at all
  ScanSchedule expected;
};

// Absent keys load as Day and Month -1 and Hour and Minute 1, and a value that is not a whole
// number also gives that key's default; the hexadecimal case expects "0x1F" to read as 31, and the
// key names match in any case.
TEST(ScanScheduleFile, LoadReadsTheTimerKeysWithTheirDefaults) {
  const LoadCase cases[] = {
      {"no settings file", nullptr, {-1, -1, 1, 1, false}},
      {"no Timer section", "[Internet]\r\nSUB=1\r\n", {-1, -1, 1, 1, false}},
      {"all four keys", "[Timer]\r\nDay=38\r\nMonth=12\r\nHour=10\r\nMin=30\r\n", {38, 12, 10, 30, false}},
      {"names in any case", "[timer]\r\nday=3\r\nMONTH=4\r\nhour=5\r\nmin=0\r\n", {3, 4, 5, 0, false}},
      {"values that are not numbers", "[Timer]\r\nDay=x\r\nMonth=\r\nHour=ten\r\nMin=3.5\r\n", {-1, -1, 1, 1, false}},
      {"hexadecimal", "[Timer]\r\nDay=0x1F\r\n", {31, -1, 1, 1, false}},
  };
  for (const LoadCase& c : cases) {
    test::ScratchFolder folder;
    if (c.file) folder.Write("KARVELON.INI", c.file);
    // Starting every field at 7 with Fired set shows that loading writes all four numbers, even
    // for absent keys, and always clears Fired.
    ScanSchedule schedule{7, 7, 7, 7, true};
    LoadScanSchedule(schedule, ProfileFile(folder / "KARVELON.INI"));
    EXPECT_EQ(schedule.Day, c.expected.Day) << c.name;
    EXPECT_EQ(schedule.Month, c.expected.Month) << c.name;
    EXPECT_EQ(schedule.Hour, c.expected.Hour) << c.name;
    EXPECT_EQ(schedule.Minute, c.expected.Minute) << c.name;
    EXPECT_FALSE(schedule.Fired) << c.name;
  }
}

TEST(ScanScheduleFile, WrittenScheduleReadsBackAndKeepsOtherKeys) {
  test::ScratchFolder folder;
  folder.Write("KARVELON.INI", "[Timer]\r\nActive=1\r\n");
  const ProfileFile settings(folder / "KARVELON.INI");
  // The keys are added after the existing Active=1 in the same section; kEveryDayItem is stored as
  // 38, kNothingChosen as -1, and hour 24 is written as given.
  ASSERT_TRUE(WriteScanSchedule(settings, {kEveryDayItem, kNothingChosen, 24, 0, true}).Ok());

  EXPECT_EQ(folder.Read("KARVELON.INI"), "[Timer]\r\nActive=1\r\nDay=38\r\nMonth=-1\r\nHour=24\r\nMin=0\r\n");
  ScanSchedule schedule;
  LoadScanSchedule(schedule, settings);
  EXPECT_EQ(schedule.Day, kEveryDayItem);
  EXPECT_EQ(schedule.Month, kNothingChosen);
  EXPECT_EQ(schedule.Hour, 24);
  EXPECT_EQ(schedule.Minute, 0);
}

TEST(ScanScheduleFile, UpdateFirstIsWrittenOnlyOnceItWasOn) {
  test::ScratchFolder folder;
  const ProfileFile settings(folder / "KARVELON.INI");
  const std::string schedule = "[Timer]\r\nDay=38\r\nMonth=12\r\nHour=10\r\nMin=30\r\n";
  // Each step writes over the previous step's file, so the third step sees a file that already
  // holds Update=1.
  const std::pair<bool, std::string> steps[] = {
      {false, schedule},  // never on: the file does not get the key
      {true, schedule + "Update=1\r\n"},
      {false, schedule + "Update=0\r\n"},  // on before: switched off in the file too
  };
  for (const auto& [on, stored] : steps) {
    // The sixth field is UpdateFirst; the other five stay the same in every step.
    ScanSchedule chosen{kEveryDayItem, kEveryMonthItem, 10, 30, false, on};
    ASSERT_TRUE(WriteScanSchedule(settings, chosen).Ok());
    EXPECT_EQ(folder.Read("KARVELON.INI"), stored);
    // Starting from the opposite value proves the load set UpdateFirst; in the first step the file
    // has no Update key and it still reads false.
    ScanSchedule read{7, 7, 7, 7, true, !on};
    LoadScanSchedule(read, settings);
    EXPECT_EQ(read.UpdateFirst, on);
  }
}

TEST(ScanScheduleFile, AWriteThatFailsIsReported) {
  test::ScratchFolder folder;
  // The folder "missing" does not exist, and the failed write must not create it.
  const WriteStatus status = WriteScanSchedule(ProfileFile(folder / "missing/KARVELON.INI"), {});
  EXPECT_FALSE(status.Ok());
  EXPECT_FALSE(folder.Exists("missing"));
}

}  // namespace
}  // namespace kv
