// The main window's creation, showing and closing, its pictures, its timer
// and the drawing of its two path lists.

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTimer>
#include <algorithm>
#include <QToolButton>

#include "catalogue/message_numbers.h"
#include "session/internet/watch_table.h"
#include "session/schedule/schedule_tick.h"
#include "platform/profile/profile_file.h"
#include "ui/mainwindow/depth_pictures.h"
#include "ui/mainwindow/list_entries.h"
#include "ui/mainwindow/main_window.h"
#include "controls/picturebox/picture_box.h"
#include "ui/mainwindow/status_panel.h"
#include "controls/imagelistbox/directory_list_box.h"
#include "controls/imagelistbox/timg_lbox.h"
#include "platform/mounts/mounts.h"

namespace kv {
namespace {

// Bits per pixel the pictures are chosen for when no screen is there to ask.
constexpr int kDepthWithoutScreen = 32;
// A Label6 caption longer than this is drawn smaller, so it fits beside its button.
constexpr int kLabel6LongCaption = 10;
constexpr int kListTextLeft = 16;
constexpr int kReportHorizontalExtent = 1024;

constexpr MessageNumber kTabMessages[] = {msg::kTabSetup, msg::kTabReport, msg::kTabInternet, msg::kTabVirusList,
                                          msg::kTabUpdate};

int ScreenDepth() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->depth() : kDepthWithoutScreen;
}

std::string WithSeparator(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

void SetListColours(QWidget& widget, QColor background, QColor text) {
  QPalette colours = widget.palette();
  colours.setColor(QPalette::Base, background);
  colours.setColor(QPalette::Window, background);
  colours.setColor(QPalette::Button, background);
  colours.setColor(QPalette::Text, text);
  colours.setColor(QPalette::ButtonText, text);
  colours.setColor(QPalette::WindowText, text);
  widget.setPalette(colours);
}

}  // namespace

QString TMain::Text(MessageNumber number) const { return QString::fromStdString(catalogue_.GetDisplayText(number)); }

void TMain::FormCreate() {
  context_.tempFolder = WithSeparator(setup_.TempFolder);
  colourDepth_ = setup_.ColourDepth.value_or(ScreenDepth());
  context_.report = &report_;
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) ApplicationActivate();
  });
  timer1_->start();

  context_.programFolder = WithSeparator(setup_.Where.ProgramFolder);
  SetUpScanCallbacks();

  const Settings settings = LoadSettings(setup_.Where);
  SetEntries(*imgLBox3_, settings.DownloadFolders);
  speedButton6_->setChecked(settings.TimerActive);
  attivatimer1_->setChecked(settings.TimerActive);
  speedButton7_->setChecked(settings.InternetActive);
  modalitInternet1_->setChecked(settings.InternetActive);
  salvaReport1_->setChecked(settings.SaveLog);
  saveDialog1FileName_ = settings.LogFileName;
  openDialog2FileName_ = settings.LogFileName;
  catalogue_.SetLanguageNumber(settings.LanguageNumber);

  ApplyCatalogueTexts(*this, catalogue_);
  ApplyLabel6Font();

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

  std::vector<std::string> drives;
  if (setup_.Driver.ReadMounts) drives = ScannableMountPoints(setup_.Driver.ReadMounts());
  // In path order, as drive letters are listed: the root comes first.
  std::sort(drives.begin(), drives.end());
  if (drives.empty()) drives.push_back("/");
  for (const std::string& drive : drives) driveComboBox1_->addItem(QString::fromStdString(drive));
  image2_->SetPicture(folderTreePicture_);
  imgLBox2_->setBackgroundPicture(folderTreePicture_);
  LoadDownloadListPicture();

  About1Click();
  AddTrayIcon();
  // The archive progress is drawn in Status2 (SetUpScanCallbacks); no
  // download folder is watched yet.
  SetEntries(*imgLBox2_, LoadResourceList(setup_.Where));
  LoadScanSchedule();
  memo1_->setHorizontalExtent(kReportHorizontalExtent);
}

void TMain::ApplyLabel6Font() {
  if (label6_->text().size() <= kLabel6LongCaption) return;
  QFont font = label6_->font();
  font.setPointSize(8);
  font.setBold(false);
  font.setItalic(false);
  font.setUnderline(false);
  font.setStrikeOut(false);
  label6_->setFont(font);
}

void TMain::ReadStatusWords() {
  auto text = [this](MessageNumber number) { return catalogue_.GetDisplayText(number); };
  words_ = StatusWords{text(msg::kStatusInfectedArchive), text(msg::kStatusAutoMacro), text(msg::kStatusInfected),
                       text(msg::kStatusCopied),          text(msg::kStatusMoved),     text(msg::kStatusCleaned),
                       text(msg::kStatusCleanFailed),     text(msg::kStatusDeleted)};
}

void TMain::LoadPictures() {
  const WindowPictureNames names = PicturesForDepth(colourDepth_);
  auto load = [this](const QString& name) { return name.isEmpty() ? QPixmap() : setup_.LoadPicture(name); };

  folderTreePicture_ = load(names.FolderTree);
  directoryListBox1_->setGNDImage(folderTreePicture_);
  image3_->SetPicture(load(names.Background));
  const QPixmap drives = load(names.Drives);
  image9_->SetPicture(drives);
  image1_->SetPicture(drives);
  image11_->SetPicture(load(names.Internet));
  memo1_->setBackgroundPicture(load(names.Report));
  image12_->SetPicture(load(names.Update));
  strips_ = ReportStrips::Load(colourDepth_, setup_.LoadPicture);

  if (names.DarkDriveList) SetListColours(*driveComboBox1_, Qt::black, Qt::white);
  if (names.WhiteLists) {
    SetListColours(*driveComboBox1_, Qt::white, Qt::black);
    SetListColours(*directoryListBox1_, Qt::white, Qt::black);
  }
  for (QWidget* shape : shapes_) shape->setVisible(names.Shapes);
}

void TMain::LoadDownloadListPicture() {
  // A missing or broken picture is reported as the platform reports a file
  // it cannot open; the window then goes on without it, since nothing after
  // this point depends on the picture (the list is drawn on its plain colour).
  const QString path = QString::fromStdString(ProgramFolder() + kDownloadListPicture);
  downloadListPicture_ = QPixmap(path);
  if (downloadListPicture_.isNull()) ShowError(QStringLiteral("Cannot load the picture \"%1\".").arg(path).toStdString());
  imgLBox3_->setBackgroundPicture(downloadListPicture_);
}

void TMain::AddTrayIcon() {
  const QIcon icon(setup_.LoadPicture(QStringLiteral("karvelon")));
  setWindowIcon(icon);
  trayIcon_ = new QSystemTrayIcon(icon, this);
  trayIcon_->setObjectName("TrayIcon1");
  trayIcon_->setToolTip(QString::fromLatin1(kTrayTipAtStart));
  trayIcon_->setContextMenu(popupMenu1_);
  if (QSystemTrayIcon::isSystemTrayAvailable()) trayIcon_->show();
}

void TMain::LoadScanSchedule() { kv::LoadScanSchedule(scanSchedule_, ProfileFile(setup_.Where.SettingsFile)); }

void TMain::TestScanSchedule() {
  // Read once per tick, so the clock and the schedule see the same moment.
  const std::tm now = setup_.Clock();
  status2_->SetCaption(QString::fromStdString(kv::ClockCaption(now)));
  ScheduleTick(scanSchedule_, {.ScanRunning = context_.options.ScanRunning, .TimerActive = speedButton6_->isChecked()},
               now, [this](int index) { PostScanRequest(*this, index, ScanRequestList::Resources); });
}

void TMain::PollDownloadFolders() {
  kv::PollDownloadFolders(watchTable_,
                          [this](int index) { PostScanRequest(*this, index, ScanRequestList::DownloadFolders); });
}

void TMain::StartWatching() {
  std::vector<MountPoint> mounts;
  if (setup_.Driver.ReadMounts) mounts = setup_.Driver.ReadMounts();
  watchTable_.StartWatching(DownloadFolderEntries(), ProfileFile(setup_.Where.SettingsFile), mounts);
}

void TMain::StopWatching() { watchTable_.StopWatching(); }

void TMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TMain::FormShow() {
  const QString drive = driveComboBox1_->currentText();
  directoryListBox1_->setDirectory(drive.isEmpty() ? QStringLiteral("/") : drive);
  if (watchTable_.WatchCount() == 0 && speedButton7_->isChecked()) ModalitInternet1Click(nullptr);
}

void TMain::closeEvent(QCloseEvent* event) {
  if (context_.options.ScanRunning || runInProgress_) {
    context_.options.StopRequested = true;
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
}

void TMain::FormClose() {
  if (closed_) return;
  closed_ = true;
  directoryListBox1_->setGNDImage(QPixmap());
  imgLBox2_->setBackgroundPicture(QPixmap());
  image2_->SetPicture(QPixmap());
  folderTreePicture_ = QPixmap();
  imgLBox3_->setBackgroundPicture(QPixmap());
  downloadListPicture_ = QPixmap();
  memo1_->setBackgroundPicture(QPixmap());
  timer1_->stop();
  const WriteStatus saved = SaveSettings(setup_.Where, CurrentSettings());
  if (!saved.Ok()) ShowError(saved.Message());
  strips_.Clear();
  if (trayIcon_) trayIcon_->hide();
  memo1_->clear();
  report_.ClearReport();
  emit FormClosed();
}

Settings TMain::CurrentSettings() const {
  Settings settings;
  settings.TimerActive = speedButton6_->isChecked();
  settings.InternetActive = speedButton7_->isChecked();
  settings.SaveLog = salvaReport1_->isChecked();
  settings.LogFileName = saveDialog1FileName_;
  settings.LanguageNumber = catalogue_.LanguageNumber();
  settings.Resources = ResourceEntries();
  settings.DownloadFolders = DownloadFolderEntries();
  return settings;
}

void TMain::ApplicationActivate() {
  update();
  image9_->update();
}

void TMain::Timer1Timer() {
  // The clock and the schedule's test: the test itself is skipped while a
  // scan (or the About box) runs.
  TestScanSchedule();
  if (context_.options.ScanRunning) return;
  if (speedButton7_->isChecked()) PollDownloadFolders();
}

void TMain::ListBox3DrawItem(TimgLBox& listBox, QPainter& canvas, int index, const QRect& rect,
                             QStyle::State state) {
  listBox.drawItemBackground(canvas, index, rect, state);
  const QListWidgetItem* item = listBox.item(index);
  if (!item) return;
  const int x = rect.left() + kListTextLeft;
  canvas.drawText(QRect(x, rect.top(), std::max(1, rect.right() + 1 - x), rect.height()),
                  Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, item->text());
}

void TMain::Memo1DrawItem(TimgLBox& listBox, QPainter& canvas, int index, const QRect& rect, QStyle::State state) {
  DrawReportEntry(drawing_, listBox, canvas, index, rect, state);
}

std::vector<std::string> TMain::ResourceEntries() const { return EntriesOf(*imgLBox2_); }
std::vector<std::string> TMain::DownloadFolderEntries() const { return EntriesOf(*imgLBox3_); }

}  // namespace kv
