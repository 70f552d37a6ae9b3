// The main window's tab strip, its hint line, help and the splash window, and
// the handlers named after the pages' controls and menu items, which hand on
// to the pages that do the work.

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>

#include "catalogue/message_numbers.h"
#include "controls/imagelistbox/timg_lbox.h"
#include "ui/actions/start_action.h"
#include "ui/mainwindow/drives_page.h"
#include "ui/mainwindow/internet_page.h"
#include "ui/mainwindow/list_entries.h"
#include "ui/mainwindow/main_window.h"
#include "ui/mainwindow/report_page.h"
#include "ui/mainwindow/schedule_toggle.h"
#include "ui/mainwindow/splash_window.h"
#include "ui/mainwindow/user_manual.h"
#include "ui/mainwindow/virus_list_page.h"
#include "ui/signaturesources/signature_source_lines.h"

namespace kv {
namespace {

constexpr int kDrivesTab = 0;
constexpr int kReportTab = 1;
constexpr int kInternetTab = 2;
constexpr int kVirusListTab = 3;

}  // namespace

void TMain::SelectTab(int index) {
  if (tabSet1_->currentIndex() != index)
    tabSet1_->setCurrentIndex(index);  // TabSet1Click follows
  else
    notebook1_->setCurrentIndex(index);
}

void TMain::TabSet1Click(int index) {
  notebook1_->setCurrentIndex(index);
  if (index == kVirusListTab) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    repaint();
    {
      // A scan request waiting in the queue waits until the click is over.
      const BusyState::Scope redraw = busy_.Enter(BusyState::Work::Redraw);
      QCoreApplication::processEvents();
    }
    virusListPage_->LoadVirusList(SignatureLines());
    QApplication::restoreOverrideCursor();
  } else {
    virusListPage_->Clear();
    if (index == kInternetTab) internetPage_->RepaintList();
    if (index == kReportTab && isVisible()) reportPage_->RepaintViews();
  }
  tabSet1_->update();
}

void TMain::mostraSetup1Click() { SelectTab(kDrivesTab); }
void TMain::MostraReport1Click() { SelectTab(kReportTab); }
void TMain::Mostrapannello1Click() { SelectTab(kInternetTab); }

void TMain::FocusChanged(QWidget* old, QWidget* now) {
  // Only a move from another control of this window enters the list. The
  // focus the window system hands back (the window activated again, a box or
  // a menu closed) comes from no control or from another window, and must
  // not swap the page the user is reading for the Drives page.
  QWidget* imgLBox2 = drivesPage_->ResourceList();
  if (now == imgLBox2 && old && old != imgLBox2 && old->window() == this) imgLBox2Enter();
}

void TMain::imgLBox2Enter() {
  // Working on the resource list brings the page that edits it.
  if (tabSet1_->currentIndex() != kDrivesTab) SelectTab(kDrivesTab);
}

void TMain::DisplayHint(const QString& hint) {
  // During a scan the status line shows what is being scanned.
  if (!context_.options.ScanRunning) status1_->setText(hint);
}

const QString& TMain::LastEditedPath() const { return drivesPage_->LastEditedPath(); }

void TMain::SpeedButton3Click() { drivesPage_->SpeedButton3Click(); }
void TMain::SpeedButton4Click() { drivesPage_->SpeedButton4Click(); }
void TMain::SpeedButton5Click() { drivesPage_->SpeedButton5Click(); }
void TMain::SpeedButton14Click() { drivesPage_->SpeedButton14Click(); }

TForm4* TMain::EnlargedReport() const { return reportPage_->EnlargedReport(); }

void TMain::SalvaReport1Click() {
  if (reportPage_->SalvaReport1Click()) runs_.ReportLogged();
}
void TMain::VisualizzaLogfile1Click() { reportPage_->VisualizzaLogfile1Click(); }
void TMain::Allargafinestra1Click() { reportPage_->Allargafinestra1Click(); }
void TMain::Stampa1Click() {
  // A request that comes while the print dialog is open waits for the printout.
  const BusyState::Scope printing = busy_.Enter(BusyState::Work::Printing);
  reportPage_->Stampa1Click();
}

int TMain::InfectedFileAction(int action, const QString& actionText) {
  // The action walks the report: it does not start while a scan builds it,
  // and no scan starts while the action goes on (it would empty the report).
  if (busy_.IsBusy()) return kActionNotStarted;
  const BusyState::Scope acting = busy_.Enter(BusyState::Work::InfectedFileAction);
  return reportPage_->InfectedFileAction(action, actionText);
}

const ScanSchedule& TMain::Schedule() const { return schedule_->Schedule(); }

void TMain::SpeedButton6Click(QObject* sender) { schedule_->SpeedButton6Click(sender == attivatimer1_); }

void TMain::ModalitInternet1Click(QObject* sender) {
  internetPage_->ModalitInternet1Click(sender == modalitInternet1_);
}

void TMain::BitBtn1Click() { internetPage_->BitBtn1Click(); }
void TMain::BitBtn2Click() { internetPage_->BitBtn2Click(); }

void TMain::Contents1Click() {
  // The manual in the window's language, else the English one, opened with
  // the desktop's handler for web pages.
  const std::vector<std::string> names = ManualFileNames(catalogue_.LanguageNumber());
  for (const std::string& name : names) {
    const QString manual = DisplayPath(ProgramFolder() + name);
    if (!QFileInfo::exists(manual)) continue;
    if (interaction_.OpenWithDesktop(manual)) return;
    // The desktop has no handler for the page: another language's would
    // fare no better.
    break;
  }
  ManualNotOpened(DisplayPath(ProgramFolder() + names.front()));
}

void TMain::ManualNotOpened(const QString& manual) {
  QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kApplicationTitle),
                  Text(msg::kManualNotOpened) + '\n' + manual, QMessageBox::Ok, this);
  box.setObjectName("ManualBox");
  interaction_.RunModal(box);
}

QStringList TMain::SignatureLines() const {
  // Looked at again each time: an import may have replaced the set meanwhile.
  // The places are the scan's own, so the lines tell what a scan would use.
  const std::vector<std::string> places =
      setup_.Driver.ImportedPlaces ? setup_.Driver.ImportedPlaces(ProgramFolder()) : ImportedSetPlaces(ProgramFolder());
  return SignatureSourceLines(DescribeSignatures(ProgramFolder(), places), catalogue_);
}

void TMain::About1Click() {
  // The splash runs an event loop of its own: the window is busy while it is
  // open, so that no scan starts behind it.
  const BusyState::Scope splash = busy_.Enter(BusyState::Work::AboutBox);
  TSplashForm form1([this](MessageNumber number) { return Text(number); }, colourDepth_, ProgramFolder(),
                    SignatureLines(), this);
  if (!form1.PictureError().isEmpty()) ShowError(form1.PictureError().toStdString());
  interaction_.RunModal(form1);
}

}  // namespace kv
