#pragma once
// TMain, the scanner's main window and the owner of the program's run. It is
// the one form created at start: it reads the settings and lists, applies the
// catalogue's texts, loads the pictures for the screen's colour depth, shows
// the splash window, puts the icon into the notification area, and carries
// the pages on which the user edits the resource list, reads the report,
// manages internet mode and runs the update. Scans run from here, on the
// user-interface thread, with the window's events pumped between files. When
// the window closes it writes the settings and lists back; while a scan or an
// upgrade runs, closing only asks it to stop.
//
// The window keeps its frame (the resource list's column, the start and stop
// buttons, the tab strip, the status bar), the main menu, the notification
// area and the timer; each notebook page is a class of its own that owns its
// controls and does its work (DrivesPage, ReportPage, InternetPage,
// VirusListPage, UpdateNotebookPage, and the schedule's toggle
// ScheduleToggle). The handlers named after the controls stay here and hand on
// to the pages; the update page's buttons are handled by the page itself.
//
// Long work (a scan run, an action on infected files, printing, the splash
// window, an upgrade from the update page) holds the window's one BusyState for its whole length; the entry
// points that start a scan or an action ask it first, and scan requests that
// come meanwhile wait until the window is free.
//
// The controls keep the names users of this window know them by (object
// names such as "SpeedButton1", "Memo1", "AvviaScansione1").
//
// Files: main_window_frame.cpp builds the frame and the menus,
// _lifecycle.cpp holds creation, showing, closing and the timer, _scans.cpp
// the scan runs, _commands.cpp the tab strip and the handlers that hand on to
// the pages, _tray.cpp the notification area.

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/message_catalogue.h"
#include "scan/context/scan_context.h"
#include "scan/driver/scan_driver.h"
#include "scan/filescan/file_scanner.h"
#include "scan/filescan/temporary_folder.h"
#include "session/internet/watch_table.h"
#include "session/scanrun/scan_runs.h"
#include "session/schedule/scan_schedule.h"
#include "session/schedule/schedule_tick.h"
#include "session/settings/settings.h"
#include "ui/interaction/user_interaction.h"
#include "ui/logviewer/log_viewer.h"
#include "ui/mainwindow/busy_state.h"
#include "ui/mainwindow/page_services.h"
#include "ui/mainwindow/scan_request.h"
#include "ui/mainwindow/tray_tip.h"
#include "ui/mainwindow/window_texts.h"
#include "ui/qttranslations/qt_translations.h"
#include "ui/reportdrawing/report_drawing.h"
#include "ui/residentwatch/resident_watch.h"
#include "update/key/update_key.h"
#include "update/supportfile/support_file.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QSystemTrayIcon;
class QTabBar;
class QTimer;

namespace kv {

class DecorationShape;
class DrivesPage;
class InternetPage;
class PictureBox;
class ReportPage;
class ScheduleToggle;
class StatusPanel;
class UpdateNotebookPage;
class VirusListPage;

// What the window takes from its surroundings. ForThisProgram() gives the real
// ones; tests give folders of their own, a colour depth and scripted dialogs.
struct MainWindowSetup {
  SettingsLocation Where;       // the program folder (ending in "/") and the settings file
  // Ending in "/". The window keeps its copies of archive members in a
  // folder of its own below it (ProcessTempFolder).
  std::string TempFolder;
  std::optional<int> ColourDepth;  // bits per pixel; the screen's when unset
  UserInteraction* Interaction = nullptr;  // not owned; the real dialogs when null
  PictureLoader LoadPicture = LoadResourcePicture;
  // The resident scanner, the mount table (also the drive list's) and the
  // system area, as the scan reaches them. The system area's drain of the
  // download-folder watches is the window's own and is set by it.
  ScanDriverSetup Driver;
  // The local time the timer's tick reads for the clock and the schedule.
  std::function<std::tm()> Clock = CurrentLocalTime;
  // The key the update page's upgrades must be signed with.
  UpdatePublicKey UpdateKey = BuiltInUpdatePublicKey();
  // The D-Bus address of the desktop's notification service; empty: the
  // session bus.
  std::string NotificationBus;
  // The system's resident scanner, whose findings the window shows as they
  // come; empty: none is watched.
  std::string ResidentSocket;

  static MainWindowSetup ForThisProgram();
};

class TMain : public QMainWindow, private ScanRunHost {
  Q_OBJECT

 public:
  static constexpr int kTimerMilliseconds = 1500;
  static constexpr const char* kApplicationTitle = "Karvelon antivirus 32bit";

  // Names the application with kApplicationTitle, as the program's main()
  // does before it makes the window. Only its name: a display name would be
  // appended by the window system to every window's caption.
  static void SetApplicationTitle();

  explicit TMain(MainWindowSetup setup = MainWindowSetup::ForThisProgram(), QWidget* parent = nullptr);
  ~TMain() override;

  // The program-wide values determined when the window is created. The
  // temporary folder is the window's own (ProcessTempFolder), unless that
  // could not be had.
  const std::string& ProgramFolder() const { return context_.programFolder; }
  const std::string& TempFolder() const { return context_.tempFolder; }
  int ColourDepth() const { return colourDepth_; }
  const MessageCatalogue& Catalogue() const { return catalogue_; }
  ReportList& Report() { return report_; }
  const StatusWords& Words() const { return words_; }
  const ReportStrips& Strips() const { return strips_; }
  ScanOptions& Options() { return context_.options; }
  const ScanRuns& Runs() const { return runs_; }
  // Whether a scan run, an action, printing or the About box holds the window.
  const BusyState& Busy() const { return busy_; }
  const QString& LastEditedPath() const;
  // The open enlarged report window, if any.
  TForm4* EnlargedReport() const;
  QSystemTrayIcon* TrayIcon() const { return trayIcon_; }
  // The entries of imgLBox2 and imgLBox3, as the scan is given them.
  std::vector<std::string> ResourceEntries() const;
  std::vector<std::string> DownloadFolderEntries() const;

  // Scan runs. `sender` is the control that started the run: the resource
  // list (a double click) scans only its focused entry.
  void SpeedButton1Click(QObject* sender);
  void SpeedButton2Click();

  // Pages and the resource list.
  void TabSet1Click(int index);
  void SpeedButton3Click();
  void SpeedButton4Click();
  void SpeedButton5Click();
  void SpeedButton14Click();
  void mostraSetup1Click();
  void MostraReport1Click();
  void Mostrapannello1Click();

  // Report commands and help.
  void SalvaReport1Click();
  void VisualizzaLogfile1Click();
  void Allargafinestra1Click();
  void Stampa1Click();
  void Contents1Click();
  void About1Click();

  // The schedule toggle and internet mode. `sender` is the menu item when
  // the menu started it, which flips the toggle button.
  void SpeedButton6Click(QObject* sender);
  void ModalitInternet1Click(QObject* sender);
  // The internet page's buttons: add a download folder, remove the selected.
  void BitBtn1Click();
  void BitBtn2Click();
  // The schedule's moment as last read from the settings file.
  const ScanSchedule& Schedule() const;
  // WatchCount: the download folders watched by internet mode.
  int WatchCount() const { return watchTable_.WatchCount(); }

  // An action on the infected files of the report, chosen in the enlarged
  // report's action list; both views of the report repaint afterwards.
  // Returns what StartInfectedFileAction came to.
  int InfectedFileAction(int action, const QString& actionText);

  // Another start of the program handed over the paths it was given
  // (absolute; the program runs one window per user): the window comes to
  // the front, from the notification area too, and scans them.
  void AnotherStart(const QStringList& paths);
  // Scans `paths` (absolute) as one request run, once the window is free; a
  // path that is not there is named in the report. Nothing for no paths.
  void ScanNamedPaths(const QStringList& paths);

  // The notification area.
  void MostraKarvelon1Click();
  void NascondiPannello1Click();
  void ChiudiKarvelon1Click();
  // A left click on the icon: shows the window when it is hidden or
  // minimised, else hides it.
  void TrayIconClick();
  // The menu's enabling rules, applied each time it is about to show
  // ("Avvia Scansione" only while the window is not busy, "Nascondi Pannello"
  // only while the window is visible).
  void UpdateTrayMenu();
  // Sets the tip from the state of the scans.
  void UpdateTrayTip();

  void Timer1Timer();

  // The progress of the archive member being decoded, drawn in Status2.
  void ShowArchiveProgress(std::uint64_t bytesOut, std::uint32_t uncompressedSize);

 signals:
  // The window has closed for good (not a close refused during a scan): the
  // settings are written and the program can end.
  void FormClosed();

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // Building the window (main_window_frame.cpp).
  void CreateControls();
  QWidget* CreateHeader();
  QWidget* CreateResourceColumn();
  QWidget* CreatePages();
  QWidget* CreateBottomBar();
  void CreateMenu();
  void CreateTrayMenu();
  void CreateShapes();
  void ConnectControls();

  // Creation, showing and closing (main_window_lifecycle.cpp).
  void FormCreate();
  void FormShow();
  void FormClose();
  void ReadStatusWords();
  void LoadPictures();
  void AddTrayIcon();
  // Subscribes to the system's resident scanner (main_window_resident.cpp).
  void WatchResidentScanner();
  void ShowResidentState(ResidentState state);
  void ApplicationActivate();
  Settings CurrentSettings() const;
  // Tells what was wrong with a list's file at start; true when the file
  // cannot be read and is to be kept as it is.
  bool ReportListProblem(const std::optional<ListFileProblem>& problem);

  // Scans (main_window_scans.cpp).
  void ScanRequest(const ScanRequestEvent& request);
  // The window is free again: the requests that waited are posted anew.
  void TakeUpWaitingRequests();
  ScanRunSettings RunSettings() const;
  ScanCounters ScanOneResource(const std::string& entry);
  void SetUpScanCallbacks();

  // ScanRunHost: the window's side of a run.
  std::string ClockCaption() override;
  void SetClockCaption(const std::string& caption) override;
  void SetConnectEnabled(bool enabled) override;
  void SetStopCommandEnabled(bool enabled) override;
  void OfferStop(bool stoppable) override;
  void SetTimerRunning(bool running) override;
  void ShowReportPage() override;
  void EmptyReportBox() override;
  bool AskToOpenReport() override;
  void ShowMainWindow() override;
  void OpenOrRaiseEnlargedReport(std::size_t runFirstLine) override;
  void ShowError(const std::string& text) override;
  // Help > Contents found no manual it could open: says so, naming `manual`.
  void ManualNotOpened(const QString& manual);
  void LogNotWritten(const WriteStatus& failure) override;
  void RequestRunFoundViruses(std::uint32_t infected, const std::string& firstInfected) override;

  // The tab strip and the hint line (main_window_commands.cpp).
  void SelectTab(int index);
  void DisplayHint(const QString& hint);
  void FocusChanged(QWidget* old, QWidget* now);
  void imgLBox2Enter();
  QString Text(MessageNumber number) const;
  // The signatures in use and their origin, one line each, in the window's language.
  QStringList SignatureLines() const;

  MainWindowSetup setup_;
  std::unique_ptr<UserInteraction> ownInteraction_;  // the real dialogs, when the setup gives none
  UserInteraction& interaction_;
  int colourDepth_ = 32;

  // The folder of this process's temporary copies, removed with the window.
  std::unique_ptr<ProcessTempFolder> ownTempFolder_;
  // The scan: engine, switches, counters and callbacks; the file scanner and
  // the driver over them; the runs that build the report around them.
  ScanContext context_;
  FileScanner scanner_{context_};
  MessageCatalogue catalogue_;
  // Qt's own texts (file dialogs, message box buttons) in the same language.
  QtTranslations qtTexts_;
  // Internet mode's watches; the driver's system-area check drains them.
  WatchTable watchTable_;
  ScanDriver driver_;
  ReportList report_;
  StatusWords words_;
  ReportStrips strips_;
  ScanRuns runs_;
  // Held by each long operation for its whole length, also between the
  // entries of a run when the driver's ScanRunning is off.
  BusyState busy_{[this] { TakeUpWaitingRequests(); }};
  WaitingScanRequests waitingRequests_;

  // What every page is given.
  PageServices services_;
  TrayTipTexts tipTexts_;
  bool closed_ = false;
  // The lists whose files could not be read at start: never written over.
  bool keepResourceListFile_ = false;
  bool keepDownloadListFile_ = false;

  // The window frame.
  PictureBox* image3_ = nullptr;
  QLabel* label1_ = nullptr;
  QLabel* label2_ = nullptr;
  QLabel* label3_ = nullptr;
  QLabel* label19_ = nullptr;
  QPushButton* speedButton1_ = nullptr;
  QPushButton* speedButton2_ = nullptr;
  QTabBar* tabSet1_ = nullptr;
  QStackedWidget* notebook1_ = nullptr;
  QLabel* status1_ = nullptr;
  StatusPanel* status2_ = nullptr;
  std::vector<DecorationShape*> shapes_;
  QWidget* resourceColumn_ = nullptr;

  // The pages of Notebook1, children of it; the schedule on the Drives page.
  DrivesPage* drivesPage_ = nullptr;
  ReportPage* reportPage_ = nullptr;
  InternetPage* internetPage_ = nullptr;
  VirusListPage* virusListPage_ = nullptr;
  UpdateNotebookPage* updatePage_ = nullptr;
  std::unique_ptr<ScheduleToggle> schedule_;

  // Main menu.
  QAction* avviaScansione1_ = nullptr;
  QAction* stopScansione1_ = nullptr;
  QAction* mostraSetup1_ = nullptr;
  QAction* esci1_ = nullptr;
  QAction* mostraReport1_ = nullptr;
  QAction* salvaReport1_ = nullptr;
  QAction* visualizzaLogfile1_ = nullptr;
  QAction* allargafinestra1_ = nullptr;
  QAction* stampa1_ = nullptr;
  QAction* mostrapannello1_ = nullptr;
  QAction* attivatimer1_ = nullptr;
  QAction* modalitInternet1_ = nullptr;
  QAction* controllaZipFiles1_ = nullptr;
  QAction* controllaTuttiFile1_ = nullptr;
  QAction* controllasottocartelle1_ = nullptr;
  QAction* contents1_ = nullptr;
  QAction* about1_ = nullptr;

  ResidentWatch* residentWatch_ = nullptr;

  // Notification area.
  QSystemTrayIcon* trayIcon_ = nullptr;
  QMenu* popupMenu1_ = nullptr;
  QAction* mostraKarvelon1_ = nullptr;
  QAction* nascondiPannello1_ = nullptr;
  QAction* avviaScansione2_ = nullptr;
  QAction* chiudiKarvelon1_ = nullptr;

  QTimer* timer1_ = nullptr;
};

}  // namespace kv
