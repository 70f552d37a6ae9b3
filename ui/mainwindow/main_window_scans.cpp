// Scans from the main window: the command run of the start commands, the
// request run of a posted scan request, the Stop command, and the window's
// side of a run (buttons, pages, the timer, the question after findings).

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QTimer>

#include "catalogue/message_numbers.h"
#include "controls/imagelistbox/timg_lbox.h"
#include "ui/desktopnotice/desktop_notifier.h"
#include "ui/mainwindow/drives_page.h"
#include "ui/mainwindow/internet_page.h"
#include "ui/mainwindow/list_entries.h"
#include "ui/mainwindow/main_window.h"
#include "ui/mainwindow/report_page.h"
#include "ui/mainwindow/scan_event_pump.h"
#include "ui/mainwindow/status_panel.h"
#include "ui/mainwindow/update_notebook_page.h"

namespace kv {

void TMain::SetUpScanCallbacks() {
  ScanCallbacks& callbacks = context_.callbacks;
  callbacks.SetStatus = [this](const std::string& text) { status1_->setText(QString::fromStdString(text)); };
  callbacks.Pump = ScanEventPump();
  callbacks.EntryScanning = [this](bool scanning) {
    speedButton1_->setEnabled(!scanning);
    speedButton1_->repaint();
    // The driver calls this exactly when ScanRunning changes.
    UpdateTrayTip();
    if (!scanning) OfferStop(false);
  };
  callbacks.ArchiveProgress = [this](std::uint64_t bytesOut, std::uint32_t memberSize) {
    ShowArchiveProgress(bytesOut, memberSize);
  };
}

void TMain::SpeedButton1Click(QObject* sender) {
  // Nothing starts while the window is busy: a run is also in progress
  // between its entries and while its question is open, when the driver's
  // ScanRunning is off, and an action may be walking the report.
  if (busy_.IsBusy()) return;
  std::optional<std::size_t> focused;
  if (sender == drivesPage_->ResourceList()) {
    const int row = drivesPage_->ResourceList()->currentRow();
    if (row < 0) return;
    focused = static_cast<std::size_t>(row);
  }
  const BusyState::Scope run = busy_.Enter(BusyState::Work::ScanRun);
  runs_.CommandRun(ResourceEntries(), focused, RunSettings());
  UpdateTrayTip();
}

void TMain::SpeedButton2Click() {
  if (context_.options.ScanRunning)
    context_.options.StopRequested = true;
  else
    close();
}

void TMain::ScanRequest(const ScanRequestEvent& request) {
  // A request that comes while the window is busy (posted before the work
  // began, or by a sender that did not know) is not lost: it waits until the
  // window is free.
  if (busy_.IsBusy()) {
    waitingRequests_.Add(request.Index(), request.List(), request.Paths());
    return;
  }
  const BusyState::Scope run = busy_.Enter(BusyState::Work::ScanRun);
  if (request.List() == ScanRequestList::NamedPaths) {
    runs_.RequestRun(request.Paths(), -1, RunSettings(), ScanRuns::RequestOrigin::NamedPaths);
  } else {
    const std::vector<std::string> entries =
        request.List() == ScanRequestList::Resources ? ResourceEntries() : DownloadFolderEntries();
    runs_.RequestRun(entries, request.Index(), RunSettings());
  }
  UpdateTrayTip();
}

void TMain::ScanNamedPaths(const QStringList& paths) {
  if (paths.isEmpty()) return;
  std::vector<std::string> entries;
  for (const QString& path : paths) entries.push_back(QFile::encodeName(path).toStdString());
  PostScanRequest(*this, std::move(entries));
}

void TMain::TakeUpWaitingRequests() {
  // Posted, not run here: the work that has just ended is still on the stack.
  if (!closed_) waitingRequests_.PostAll(*this);
}

bool TMain::event(QEvent* event) {
  if (event->type() == ScanRequestEvent::kType) {
    ScanRequest(static_cast<const ScanRequestEvent&>(*event));
    return true;
  }
  if (event->type() == QEvent::StatusTip) {
    DisplayHint(static_cast<const QStatusTipEvent&>(*event).tip());
    return true;
  }
  return QMainWindow::event(event);
}

ScanRunSettings TMain::RunSettings() const {
  ScanRunSettings settings;
  settings.CheckArchives = controllaZipFiles1_->isChecked();
  settings.AllFiles = controllaTuttiFile1_->isChecked();
  settings.CheckSubfolders = controllasottocartelle1_->isChecked();
  settings.SaveReport = salvaReport1_->isChecked();
  settings.LogFileName = reportPage_->LogFileName();
  settings.Pictures = strips_.HasStrips();
  return settings;
}

ScanCounters TMain::ScanOneResource(const std::string& entry) {
  driver_.ScanResource(entry);
  return context_.counters;
}

void TMain::ShowArchiveProgress(std::uint64_t bytesOut, std::uint32_t uncompressedSize) {
  status2_->ShowProgress(bytesOut, uncompressedSize);
}

std::string TMain::ClockCaption() { return status2_->text().toStdString(); }

void TMain::SetClockCaption(const std::string& caption) { status2_->SetCaption(QString::fromStdString(caption)); }

void TMain::SetConnectEnabled(bool enabled) { updatePage_->SetConnectEnabled(enabled); }

void TMain::SetStopCommandEnabled(bool enabled) { stopScansione1_->setEnabled(enabled); }

void TMain::OfferStop(bool stoppable) {
  speedButton2_->setText(Text(stoppable ? msg::kStopButton : msg::kExitButton));
}

void TMain::SetTimerRunning(bool running) {
  if (running)
    timer1_->start();
  else
    timer1_->stop();
}

void TMain::ShowReportPage() { SelectTab(1); }

void TMain::EmptyReportBox() { reportPage_->EmptyReportBox(); }

bool TMain::AskToOpenReport() {
  if (isMinimized()) showNormal();
  QMessageBox question(QMessageBox::Warning, Text(msg::kQuestionCaption), Text(msg::kQuestionText),
                       QMessageBox::Ok | QMessageBox::Cancel, this);
  question.setObjectName("Question");
  question.setWindowModality(Qt::ApplicationModal);
  return interaction_.RunModal(question) == QMessageBox::Ok;
}

void TMain::ShowMainWindow() { MostraKarvelon1Click(); }

void TMain::OpenOrRaiseEnlargedReport(std::size_t runFirstLine) {
  reportPage_->OpenOrRaiseEnlargedReport(runFirstLine);
}

void TMain::ShowError(const std::string& text) {
  QMessageBox box(QMessageBox::Critical, QString::fromLatin1(kApplicationTitle), QString::fromStdString(text),
                  QMessageBox::Ok, this);
  box.setObjectName("ErrorBox");
  interaction_.RunModal(box);
}

void TMain::RequestRunFoundViruses(std::uint32_t infected, const std::string& firstInfected) {
  // The question waits for the user, who may be away from the window: the
  // desktop shows the findings too.
  const QString body = Text(msg::kTipFindings) + ' ' + QString::number(infected) + '\n' + DisplayPath(firstInfected);
  DesktopNotifier(QString::fromStdString(setup_.NotificationBus)).Notify(Text(msg::kQuestionCaption), body);
}

void TMain::LogNotWritten(const WriteStatus& failure) { reportPage_->LogNotWritten(failure); }

}  // namespace kv
