/*
 * Chooses the tray tip: a findings count wins over the running or idle text, and the result is cut
 * to 63 characters.
 */
#include "ui/mainwindow/tray_tip.h"

namespace kv {

QString TrayTipText(const TrayTipTexts& texts, bool scanRunning, std::uint32_t infectedFound) {
  QString tip = scanRunning ? texts.Running : QString::fromLatin1(kTrayTipIdle);
  if (infectedFound > 0) tip = texts.Findings + QString::number(infectedFound);
  return tip.left(kTrayTipMaxLength);
}

}  // namespace kv
