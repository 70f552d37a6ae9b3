#pragma once
// The tip of the notification-area icon: the findings of the last run when
// there were any, else whether a scan is running, else the program's name.
// The notification area takes at most 63 characters.

#include <QString>
#include <cstdint>

namespace kv {

inline constexpr const char* kTrayTipAtStart = "Karvelon antivirus";
inline constexpr const char* kTrayTipIdle = "Karvelon Antivirus";
inline constexpr int kTrayTipMaxLength = 63;

struct TrayTipTexts {
  QString Findings;  // message 209, followed by the count
  QString Running;   // message 210
};

QString TrayTipText(const TrayTipTexts& texts, bool scanRunning, std::uint32_t infectedFound);

}  // namespace kv
