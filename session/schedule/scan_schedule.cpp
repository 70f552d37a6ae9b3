/*
 * Reads and writes the scheduled scan's moment in section "Timer" of the settings file through
 * ProfileFile. Loading takes each missing key's default from a fresh ScanSchedule and always
 * clears Fired; writing returns at the first key that fails, leaving the later keys unwritten.
 */
#include "session/schedule/scan_schedule.h"

#include <utility>

namespace kv {

namespace {

constexpr const char* kSection = "Timer";
constexpr const char* kDayKey = "Day";
constexpr const char* kMonthKey = "Month";
constexpr const char* kHourKey = "Hour";
constexpr const char* kMinuteKey = "Min";
constexpr const char* kUpdateFirstKey = "Update";

}  // namespace

void LoadScanSchedule(ScanSchedule& target, const ProfileFile& settings) {
  const ScanSchedule defaults;
  target.Day = settings.ReadInteger(kSection, kDayKey, defaults.Day);
  target.Month = settings.ReadInteger(kSection, kMonthKey, defaults.Month);
  target.Hour = settings.ReadInteger(kSection, kHourKey, defaults.Hour);
  target.Minute = settings.ReadInteger(kSection, kMinuteKey, defaults.Minute);
  target.Fired = false;
  target.UpdateFirst = settings.ReadBool(kSection, kUpdateFirstKey, false);
}

WriteStatus WriteScanSchedule(const ProfileFile& settings, const ScanSchedule& schedule) {
  const std::pair<const char*, std::int32_t> keys[] = {
      {kDayKey, schedule.Day}, {kMonthKey, schedule.Month}, {kHourKey, schedule.Hour}, {kMinuteKey, schedule.Minute}};
  for (const auto& [key, value] : keys) {
    WriteStatus status = settings.WriteInteger(kSection, key, value);
    if (!status.Ok()) return status;
  }
  // "Update" is written only when it is on or already in the file, so a file that never had it on
  // does not gain the key, while one that has it follows the setting.
  if (schedule.UpdateFirst || settings.Holds(kSection, kUpdateFirstKey))
    return settings.WriteInteger(kSection, kUpdateFirstKey, schedule.UpdateFirst ? 1 : 0);
  return {};
}

}  // namespace kv
