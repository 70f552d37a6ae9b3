#pragma once
// What a program run by systemd tells it: readiness, watchdog pings and
// status (sd_notify), and structured journal entries. Outside systemd every
// call does nothing.

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kv {

// Sends a state such as "READY=1" or "WATCHDOG=1"; false outside systemd.
bool NotifySystemd(const std::string& state);

// The watchdog interval systemd asked for, if any.
std::optional<std::chrono::microseconds> SystemdWatchdogInterval();

// One journal entry: MESSAGE and PRIORITY plus the fields, each "NAME" and
// its value (names in capitals, as journald wants them). Values are sent as
// they are: no formatting of outside text ever happens.
void SendJournalEntry(int priority, const std::string& message,
                      const std::vector<std::pair<std::string, std::string>>& fields);

}  // namespace kv
