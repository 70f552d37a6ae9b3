// The window and the system's resident scanner: its state in the status line
// (and as the status line's tooltip, which hints do not replace), and each of
// its findings as a desktop notification, since the user who opened the file
// may never look at the window; the Report page keeps them for its list of
// the scanner's findings.

#include <QLabel>

#include "catalogue/message_numbers.h"
#include "ui/desktopnotice/desktop_notifier.h"
#include "ui/mainwindow/list_entries.h"
#include "ui/mainwindow/main_window.h"
#include "ui/mainwindow/report_page.h"

namespace kv {

void TMain::WatchResidentScanner() {
  if (setup_.ResidentSocket.empty()) return;
  residentWatch_ = new ResidentWatch(QString::fromStdString(setup_.ResidentSocket), ResidentUnitPlaces(), this);
  residentWatch_->setObjectName("ResidentWatch");
  connect(residentWatch_, &ResidentWatch::StateChanged, this, &TMain::ShowResidentState);
  connect(residentWatch_, &ResidentWatch::Found, this, [this](const QString& path, const QString& signature) {
    const QString body = DisplayPath(path.toStdString()) + '\n' + signature;
    DesktopNotifier(QString::fromStdString(setup_.NotificationBus)).Notify(Text(msg::kQuestionCaption), body);
    reportPage_->AddResidentFinding(path, signature);
  });
  residentWatch_->Start();
  ShowResidentState(residentWatch_->State());
}

void TMain::ShowResidentState(ResidentState state) {
  const MessageNumber number = state == ResidentState::Running   ? msg::kResidentRunning
                               : state == ResidentState::Stopped ? msg::kResidentStopped
                                                                 : msg::kResidentNotInstalled;
  status1_->setToolTip(Text(number));
  if (!context_.options.ScanRunning) status1_->setText(Text(number));
}

}  // namespace kv
