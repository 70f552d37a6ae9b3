// The notification area: the icon's tip and menu, and showing and hiding the
// window from there.

#include <QAction>
#include <QSystemTrayIcon>

#include "ui/mainwindow/main_window.h"

namespace kv {

void TMain::MostraKarvelon1Click() {
  show();
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
}

void TMain::AnotherStart(const QStringList& paths) {
  MostraKarvelon1Click();
  ScanNamedPaths(paths);
}

void TMain::NascondiPannello1Click() { hide(); }

void TMain::ChiudiKarvelon1Click() { close(); }

void TMain::TrayIconClick() {
  // A window that is minimised or hidden comes back; one in view goes to the
  // notification area, as "Nascondi Pannello" does.
  if (isVisible() && !isMinimized())
    NascondiPannello1Click();
  else
    MostraKarvelon1Click();
}

void TMain::UpdateTrayMenu() {
  avviaScansione2_->setEnabled(!busy_.IsBusy());
  nascondiPannello1_->setEnabled(isVisible());
}

void TMain::UpdateTrayTip() {
  if (!trayIcon_) return;
  trayIcon_->setToolTip(TrayTipText(tipTexts_, context_.options.ScanRunning, runs_.ScanTotals().InfectedFound));
}

}  // namespace kv
