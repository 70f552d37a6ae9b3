// The main window's pages and commands: the tab strip, the resource list's
// buttons and path editor, the report commands (save, log view, enlarged
// report, print), help, the splash window, the schedule and internet toggles.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>

#include "catalogue/message_numbers.h"
#include "session/settings/list_file.h"
#include "ui/mainwindow/list_entries.h"
#include "ui/mainwindow/main_window.h"
#include "ui/mainwindow/path_editor.h"
#include "ui/mainwindow/report_printing.h"
#include "ui/mainwindow/splash_window.h"
#include "controls/imagelistbox/directory_list_box.h"
#include "controls/imagelistbox/timg_lbox.h"
#include "report/log_file.h"

namespace kv {
namespace {

constexpr int kDrivesTab = 0;
constexpr int kReportTab = 1;
constexpr int kInternetTab = 2;
constexpr int kVirusListTab = 3;
constexpr int kVirusListItemHeight = 13;

// The log dialogs' filter. Log files are named in upper case by default, but
// the file system tells cases apart, so both spellings are offered.
const QStringList kLogFileFilters = {QStringLiteral("Logfile Karvelon (*.LOG *.log)"),
                                     QStringLiteral("Tutti i files (*)")};
constexpr const char* kLogFileExtension = "LOG";

// A path as the file system spells it, from a dialog's text.
std::string FileSystemPath(const QString& path) { return QFile::encodeName(path).toStdString(); }
QString DisplayPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

// Restores a flag to the value it had, however the scope is left.
class FlagRestorer {
 public:
  explicit FlagRestorer(bool& flag) : flag_(flag), value_(flag) {}
  ~FlagRestorer() { flag_ = value_; }
  FlagRestorer(const FlagRestorer&) = delete;
  FlagRestorer& operator=(const FlagRestorer&) = delete;

 private:
  bool& flag_;
  bool value_;
};

void SetUpLogDialog(QFileDialog& dialog, const char* name, const std::string& fileName) {
  dialog.setObjectName(QString::fromLatin1(name));
  dialog.setNameFilters(kLogFileFilters);
  dialog.setDefaultSuffix(QString::fromLatin1(kLogFileExtension));
  if (!fileName.empty()) dialog.selectFile(DisplayPath(fileName));
}

std::optional<std::string> ChosenFile(const QFileDialog& dialog) {
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty() || files.front().isEmpty()) return std::nullopt;
  return FileSystemPath(files.front());
}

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
    QCoreApplication::processEvents();
    LoadVirusList();
    QApplication::restoreOverrideCursor();
  } else {
    virusListBox_->clear();
    if (index == kInternetTab) imgLBox3_->viewport()->update();
    if (index == kReportTab && isVisible()) memo1_->viewport()->update();
  }
  tabSet1_->update();
}

void TMain::LoadVirusList() {
  virusListBox_->clear();
  const std::optional<std::vector<std::string>> names = ReadListFile(ProgramFolder() + kVirusListFile);
  if (!names) {
    virusListBox_->addItem(Text(msg::kVirusListMissing));
    return;
  }
  QStringList items;
  items.reserve(qsizetype(names->size()));
  for (const std::string& name : *names) items.push_back(QString::fromStdString(name));
  virusListBox_->addItems(items);
  for (int i = 0; i < virusListBox_->count(); ++i)
    virusListBox_->item(i)->setSizeHint(QSize(0, kVirusListItemHeight));
}

bool TMain::AddListEntry(QListWidget& list, const std::string& entry) {
  // A list file holds one entry a line: a path with a line break in its name
  // could not be written back, and would stop the settings from being saved.
  if (entry.empty() || entry.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) return false;
  if (HasEntry(list, entry)) return false;
  AddEntry(list, entry);
  return true;
}

void TMain::SpeedButton3Click() {
  std::string folder = FileSystemPath(directoryListBox1_->Directory());
  if (folder.empty()) return;
  if (folder.back() != '/') folder += '/';
  AddListEntry(*imgLBox2_, folder);
}

void TMain::SpeedButton4Click() {
  while (!imgLBox2_->selectedItems().isEmpty()) delete imgLBox2_->selectedItems().front();
  imgLBox2_->viewport()->update();
}

void TMain::SpeedButton5Click() {
  QFileDialog openDialog1(this);
  openDialog1.setObjectName("OpenDialog1");
  openDialog1.setFileMode(QFileDialog::ExistingFile);
  openDialog1.setAcceptMode(QFileDialog::AcceptOpen);
  if (interaction_.RunModal(openDialog1) != QDialog::Accepted) return;
  if (const std::optional<std::string> file = ChosenFile(openDialog1)) AddListEntry(*imgLBox2_, *file);
}

void TMain::SpeedButton14Click() {
  TForm3 form3([this](MessageNumber number) { return Text(number); }, colourDepth_, setup_.LoadPicture, this);
  form3.Edit1()->setText(lastEditedPath_);
  if (interaction_.RunModal(form3) != QDialog::Accepted) return;
  const QString path = form3.Edit1()->text();
  if (path.isEmpty()) return;
  lastEditedPath_ = path;
  // Paths keep their case here: the file system tells cases apart.
  directoryListBox1_->setDirectory(path);
}

void TMain::mostraSetup1Click() { SelectTab(kDrivesTab); }
void TMain::MostraReport1Click() { SelectTab(kReportTab); }
void TMain::Mostrapannello1Click() { SelectTab(kInternetTab); }

bool TMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == imgLBox2_ && event->type() == QEvent::FocusIn) imgLBox2Enter();
  return QMainWindow::eventFilter(watched, event);
}

void TMain::imgLBox2Enter() {
  // Working on the resource list brings the page that edits it.
  if (tabSet1_->currentIndex() != kDrivesTab) SelectTab(kDrivesTab);
}

void TMain::DisplayHint(const QString& hint) {
  // During a scan the status line shows what is being scanned.
  if (!context_.options.ScanRunning) status1_->setText(hint);
}

void TMain::SyncDriveList(const QString& folder) {
  int best = -1;
  qsizetype bestLength = -1;
  for (int i = 0; i < driveComboBox1_->count(); ++i) {
    const QString drive = driveComboBox1_->itemText(i);
    const bool holds = drive == "/" || folder == drive || folder.startsWith(drive.endsWith('/') ? drive : drive + '/');
    if (holds && drive.size() > bestLength) {
      best = i;
      bestLength = drive.size();
    }
  }
  if (best >= 0) driveComboBox1_->setCurrentIndex(best);
}

void TMain::SalvaReport1Click() {
  // The menu item has already flipped its check mark.
  if (!salvaReport1_->isChecked()) return;
  QFileDialog saveDialog1(this);
  saveDialog1.setAcceptMode(QFileDialog::AcceptSave);
  SetUpLogDialog(saveDialog1, "SaveDialog1", saveDialog1FileName_);
  const std::optional<std::string> file =
      interaction_.RunModal(saveDialog1) == QDialog::Accepted ? ChosenFile(saveDialog1) : std::nullopt;
  if (!file) {
    salvaReport1_->setChecked(false);
    return;
  }
  saveDialog1FileName_ = *file;
  CreateLog(saveDialog1FileName_, report_, words_);
}

LogViewerServices TMain::ViewerServices() {
  return LogViewerServices{[this](MessageNumber number) { return catalogue_.GetDisplayText(number); }, animation_,
                           colourDepth_, setup_.LoadPicture};
}

void TMain::VisualizzaLogfile1Click() {
  QFileDialog openDialog2(this);
  openDialog2.setFileMode(QFileDialog::ExistingFile);
  openDialog2.setAcceptMode(QFileDialog::AcceptOpen);
  openDialog2.setOption(QFileDialog::ReadOnly);
  SetUpLogDialog(openDialog2, "OpenDialog2", openDialog2FileName_);
  if (interaction_.RunModal(openDialog2) != QDialog::Accepted) return;
  const std::optional<std::string> file = ChosenFile(openDialog2);
  if (!file) return;
  openDialog2FileName_ = *file;
  try {
    TForm4::ShowLogFile(ViewerServices(), *file, this);
  } catch (const std::exception& error) {
    ShowError(error.what());
  }
}

void TMain::Allargafinestra1Click() {
  const EnlargedReportSources sources{drawing_, memo1_, allargafinestra1_};
  enlargedReport_ = TForm4::ShowEnlargedReport(ViewerServices(), sources, this);
  connect(enlargedReport_, &TForm4::ActionChosen, this,
          [this](int action, const QString& actionText) { InfectedFileAction(action, actionText); });
  QCoreApplication::processEvents();
}

void TMain::Stampa1Click() {
  QPrinter printer;
  QPrintDialog printDialog1(&printer, this);
  printDialog1.setObjectName("PrintDialog1");
  if (interaction_.RunModal(printDialog1) != QDialog::Accepted) return;
  if (!PrintReport(printer, report_, words_)) ShowError("The report could not be printed.");
}

void TMain::Contents1Click() {
  const QString helpFile = DisplayPath(ProgramFolder() + kHelpFile);
  if (QFileInfo::exists(helpFile)) interaction_.OpenWithDesktop(helpFile);
}

void TMain::About1Click() {
  // ScanRunning keeps the start commands and the schedule away while the
  // splash is open. Opened from the menu during a scan, the splash finds it
  // set by the driver and leaves it so.
  const FlagRestorer restore(context_.options.ScanRunning);
  context_.options.ScanRunning = true;
  TForm1 form1([this](MessageNumber number) { return Text(number); }, colourDepth_, ProgramFolder(), this);
  if (!form1.PictureError().isEmpty()) ShowError(form1.PictureError().toStdString());
  interaction_.RunModal(form1);
}

}  // namespace kv
