// The main window's creation, showing and closing, its pictures and its timer.

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QSignalBlocker>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTimer>

#include "catalogue/message_numbers.h"
#include "controls/picturebox/picture_box.h"
#include "platform/mounts/mounts.h"
#include "session/settings/locale_language.h"
#include "ui/mainwindow/depth_pictures.h"
#include "ui/mainwindow/drives_page.h"
#include "ui/mainwindow/internet_page.h"
#include "ui/mainwindow/main_window.h"
#include "ui/mainwindow/report_page.h"
#include "ui/mainwindow/schedule_toggle.h"
#include "ui/mainwindow/status_panel.h"
#include "ui/mainwindow/update_notebook_page.h"
#include "ui/mainwindow/virus_list_page.h"

namespace kv {
namespace {

constexpr MessageNumber kTabMessages[] = {msg::kTabSetup, msg::kTabReport, msg::kTabInternet, msg::kTabVirusList,
                                          msg::kTabUpdate};

}  // namespace

QString TMain::Text(MessageNumber number) const { return services_.Text(number); }

void TMain::FormCreate() {
  // What a killed window or kvscan left there goes now.
  ownTempFolder_ = std::make_unique<ProcessTempFolder>(setup_.TempFolder);
  context_.tempFolder = ownTempFolder_->Ok() ? ownTempFolder_->Path() : setup_.TempFolder;
  if (context_.tempFolder.empty() || context_.tempFolder.back() != '/') context_.tempFolder += '/';
  context_.report = &report_;
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) ApplicationActivate();
  });
  timer1_->start();

  context_.programFolder = services_.ProgramFolder;
  SetUpScanCallbacks();

  // A settings file without a language leaves it to the user's locale until
  // the user or the installer chooses one.
  const Settings settings = LoadSettings(setup_.Where, LanguageOfEnvironment());
  internetPage_->SetDownloadFolderEntries(settings.DownloadFolders);
  schedule_->SetActive(settings.TimerActive);
  internetPage_->SetModeOn(settings.InternetActive);
  salvaReport1_->setChecked(settings.SaveLog);
  controllaTuttiFile1_->setChecked(settings.ScanAllFiles);
  // Every scan of the window (by hand, the schedule's, internet mode's) goes
  // through the one driver.
  driver_.SetWorkers(ScanThreadCount(settings.ScanThreads));
  reportPage_->SetLogFileName(settings.LogFileName);
  catalogue_.SetLanguageNumber(settings.LanguageNumber);
  // Without Debian's qt6-translations-l10n Qt's texts stay English.
  static_cast<void>(qtTexts_.Load(settings.LanguageNumber));

  ApplyCatalogueTexts(*this, catalogue_);
  drivesPage_->ApplyLabel6Font();

  ReadStatusWords();
  runs_.SetDateFormat(catalogue_.GetDisplayText(msg::kLastCheckFormat));
  tipTexts_ = {Text(msg::kTipFindings), Text(msg::kTipScanRunning)};

  {
    const QSignalBlocker quiet(tabSet1_);
    while (tabSet1_->count() > 0) tabSet1_->removeTab(0);
    for (MessageNumber number : kTabMessages) tabSet1_->addTab(Text(number));
  }
  SelectTab(0);

  LoadPictures();

  // Hints: the status line takes them in event(), tooltips show them as set.
  ApplyHints(*this, catalogue_);

  drivesPage_->SetDrives(setup_.Driver.ReadMounts ? ScannableMountPoints(setup_.Driver.ReadMounts())
                                                  : std::vector<std::string>{});
  internetPage_->LoadDownloadListPicture();

  About1Click();
  AddTrayIcon();
  WatchResidentScanner();
  // The archive progress is drawn in Status2 (SetUpScanCallbacks); no
  // download folder is watched yet.
  std::optional<ListFileProblem> resourceListProblem;
  drivesPage_->SetResourceEntries(LoadResourceList(setup_.Where, resourceListProblem));
  schedule_->LoadScanSchedule();
  keepResourceListFile_ = ReportListProblem(resourceListProblem);
  keepDownloadListFile_ = ReportListProblem(settings.DownloadListProblem);
  // The scans still work without it, with private copies straight in the
  // temporary folder; but a folder of that name that is not the user's own
  // is worth a look.
  if (!ownTempFolder_->Ok())
    ShowError(catalogue_.GetDisplayText(msg::kTempFolderNotUsed) + "\n" + ownTempFolder_->Problem() + ": " +
              ownTempFolder_->Error().message());
}

bool TMain::ReportListProblem(const std::optional<ListFileProblem>& problem) {
  if (!problem) return false;
  if (problem->Error) {
    ShowError(catalogue_.GetDisplayText(msg::kListNotRead) + "\n" + problem->Path + ": " + problem->Error.message());
    return true;
  }
  // A handful of line numbers say enough: a file of long lines says the rest.
  constexpr std::size_t kNumbersShown = 10;
  std::string lines;
  for (std::size_t i = 0; i < problem->LongLines.size() && i < kNumbersShown; ++i)
    lines += (i == 0 ? "" : ", ") + std::to_string(problem->LongLines[i]);
  if (problem->LongLines.size() > kNumbersShown) lines += ", ...";
  ShowError(catalogue_.GetDisplayText(msg::kListLinesTooLong) + "\n" + problem->Path + ": " + lines);
  return false;
}

void TMain::ReadStatusWords() {
  auto text = [this](MessageNumber number) { return catalogue_.GetDisplayText(number); };
  words_ = StatusWords{text(msg::kStatusInfectedArchive), text(msg::kStatusAutoMacro), text(msg::kStatusInfected),
                       text(msg::kStatusCopied),          text(msg::kStatusMoved),     text(msg::kStatusCleaned),
                       text(msg::kStatusCleanFailed),     text(msg::kStatusDeleted),   text(msg::kStatusTo),
                       text(msg::kStatusActionFailed)};
}

void TMain::LoadPictures() {
  const WindowPictureNames names = PicturesForDepth(colourDepth_);
  auto load = [this](const QString& name) { return name.isEmpty() ? QPixmap() : setup_.LoadPicture(name); };

  image3_->SetPicture(load(names.Background));
  const QPixmap drives = load(names.Drives);
  drivesPage_->SetPictures(load(names.FolderTree), drives, names.DarkDriveList, names.WhiteLists);
  virusListPage_->SetBackground(drives);
  internetPage_->SetBackground(load(names.Internet));
  reportPage_->SetBackground(load(names.Report));
  updatePage_->SetBackground(load(names.Update));
  strips_ = ReportStrips::Load(colourDepth_, setup_.LoadPicture);
  for (QWidget* shape : shapes_) shape->setVisible(names.Shapes);
}

void TMain::AddTrayIcon() {
  const QIcon icon(setup_.LoadPicture(QStringLiteral("karvelon")));
  setWindowIcon(icon);
  trayIcon_ = new QSystemTrayIcon(icon, this);
  trayIcon_->setObjectName("TrayIcon1");
  trayIcon_->setToolTip(QString::fromLatin1(kTrayTipAtStart));
  trayIcon_->setContextMenu(popupMenu1_);
  connect(trayIcon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger) TrayIconClick();
  });
  if (QSystemTrayIcon::isSystemTrayAvailable()) trayIcon_->show();
}

void TMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TMain::FormShow() {
  drivesPage_->ShowRootOfCurrentDrive();
  internetPage_->StartWhenShown();
}

void TMain::closeEvent(QCloseEvent* event) {
  // Closing would free what running work uses: it only asks a scan or an
  // upgrade to stop (the upgrade's session must not go while it waits).
  if (busy_.IsBusy()) {
    if (busy_.IsBusyWith(BusyState::Work::ScanRun)) context_.options.StopRequested = true;
    if (busy_.IsBusyWith(BusyState::Work::Update)) updatePage_->StopRun();
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
}

void TMain::FormClose() {
  if (closed_) return;
  closed_ = true;
  waitingRequests_.Clear();
  drivesPage_->ReleasePictures();
  internetPage_->ReleasePictures();
  reportPage_->ReleasePictures();
  timer1_->stop();
  // The findings of the schedule's and the download folders' scans that the
  // log does not hold yet would go with the report.
  if (const WriteStatus logged = runs_.LogPending(RunSettings()); !logged.Ok()) LogNotWritten(logged);
  for (const WriteStatus& failure : SaveSettings(setup_.Where, CurrentSettings())) ShowError(failure.Message());
  strips_.Clear();
  if (trayIcon_) trayIcon_->hide();
  reportPage_->EmptyReportBox();
  report_.ClearReport();
  emit FormClosed();
}

Settings TMain::CurrentSettings() const {
  Settings settings;
  settings.TimerActive = schedule_->Active();
  settings.InternetActive = internetPage_->ModeOn();
  settings.SaveLog = salvaReport1_->isChecked();
  settings.ScanAllFiles = controllaTuttiFile1_->isChecked();
  settings.LogFileName = reportPage_->LogFileName();
  settings.LanguageNumber = catalogue_.LanguageNumber();
  settings.Resources = ResourceEntries();
  settings.DownloadFolders = DownloadFolderEntries();
  settings.KeepResourceListFile = keepResourceListFile_;
  settings.KeepDownloadListFile = keepDownloadListFile_;
  return settings;
}

void TMain::ApplicationActivate() {
  update();
  drivesPage_->update();
}

void TMain::Timer1Timer() {
  // Read once per tick, so the clock and the schedule see the same moment.
  const std::tm now = setup_.Clock();
  status2_->SetCaption(QString::fromStdString(kv::ClockCaption(now)));
  // The schedule's test and the poll of the download folders wait while the
  // window is busy: a due moment and a folder's change are taken up at a
  // later tick.
  schedule_->Tick(now, busy_.IsBusy(), [this](int index) {
    if (!schedule_->Schedule().UpdateFirst) return PostScanRequest(*this, index, ScanRequestList::Resources);
    // The upgrade (the update page's own, with its lines on that page) runs
    // after this tick, and the scan is asked for when it has ended, however
    // it ended: a failed upgrade leaves the signatures in use.
    QMetaObject::invokeMethod(
        this,
        [this, index] {
          if (closed_) return;
          updatePage_->ConnectBTNClick();
          PostScanRequest(*this, index, ScanRequestList::Resources);
        },
        Qt::QueuedConnection);
  });
  if (busy_.IsBusy()) return;
  if (internetPage_->ModeOn())
    internetPage_->PollDownloadFolders(
        [this](int index) { PostScanRequest(*this, index, ScanRequestList::DownloadFolders); });
}

std::vector<std::string> TMain::ResourceEntries() const { return drivesPage_->ResourceEntries(); }
std::vector<std::string> TMain::DownloadFolderEntries() const { return internetPage_->DownloadFolderEntries(); }

}  // namespace kv
