/*
 * Thin wrappers over libsystemd: sd_notify sends state messages, sd_watchdog_enabled gives the
 * watchdog interval, and sd_journal_sendv sends journal entries built as "NAME=value" strings.
 */
#include "platform/systemd/systemd_service.h"

#include <sys/uio.h>
#include <systemd/sd-daemon.h>
#include <systemd/sd-journal.h>

namespace kv {

bool NotifySystemd(const std::string& state) { return ::sd_notify(0, state.c_str()) > 0; }

std::optional<std::chrono::microseconds> SystemdWatchdogInterval() {
  std::uint64_t usec = 0;
  // A zero or negative result means no watchdog or an error. A zero interval is treated as no
  // watchdog too.
  if (::sd_watchdog_enabled(0, &usec) <= 0 || usec == 0) return std::nullopt;
  return std::chrono::microseconds(usec);
}

void SendJournalEntry(int priority, const std::string& message,
                      const std::vector<std::pair<std::string, std::string>>& fields) {
  std::vector<std::string> items;
  items.push_back("MESSAGE=" + message);
  items.push_back("PRIORITY=" + std::to_string(priority));
  items.push_back("SYSLOG_IDENTIFIER=kvresident");
  for (const auto& [name, value] : fields) items.push_back(name + "=" + value);
  std::vector<iovec> vector;
  // Each iovec points into a string of `items`. Nothing is added to `items` after this, so the
  // pointers stay valid through the send.
  for (std::string& item : items) vector.push_back({item.data(), item.size()});
  static_cast<void>(::sd_journal_sendv(vector.data(), static_cast<int>(vector.size())));
}

}  // namespace kv
