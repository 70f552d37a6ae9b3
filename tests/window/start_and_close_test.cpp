// The main window's start and end: what a first start shows, the texts from
// the catalogue, the pictures by colour depth, start-up without its picture
// files, the splash window, and the settings and lists written at close.

#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QCoreApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <system_error>

#include "catalogue/message_numbers.h"
#include "session/settings/list_file.h"
#include "ui/mainwindow/splash_window.h"
#include "controls/imagelistbox/directory_list_box.h"
#include "controls/imagelistbox/timg_lbox.h"
#include "platform/profile/profile_file.h"
#include "tests/window/window_test_support.h"

namespace kv::test {
namespace {

using StartTest = WindowTest;

// Copies each row's text, in row order, into a vector, so a whole list can be checked with one
// EXPECT_EQ.
std::vector<std::string> Items(const QListWidget& list) {
  std::vector<std::string> items;
  for (int i = 0; i < list.count(); ++i) items.push_back(list.item(i)->text().toStdString());
  return items;
}

// Reads "Form1" as the splash. Its handler runs while the window is being built, so finding
// window_ still empty there proves the splash is shown during construction and not after Window()
// returns.
TEST_F(StartTest, AFirstStartShowsTheDefaults) {
  bool splashDuringCreation = false;
  dialogs.On("Form1", [&](QDialog&) {
    splashDuringCreation = window_ == nullptr;
    return int(QDialog::Accepted);
  });
  TMain& window = Window();

  EXPECT_TRUE(splashDuringCreation);
  ASSERT_FALSE(dialogs.shown.empty());
  EXPECT_EQ(dialogs.shown.front(), "Form1");
  EXPECT_FALSE(window.Options().ScanRunning);
  // With no resource list on disk, imgLBox2 starts with a single entry, the root "/".
  EXPECT_EQ(Items(*Find<TimgLBox>("imgLBox2")), std::vector<std::string>{"/"});
  EXPECT_EQ(Find<TimgLBox>("imgLBox3")->count(), 0);
  EXPECT_TRUE(Find<QAction>("SalvaReport1")->isChecked());
  EXPECT_TRUE(Find<QAction>("ControllaZipFiles1")->isChecked());
  EXPECT_FALSE(Find<QAction>("ControllaTuttiFile1")->isChecked());
  EXPECT_TRUE(Find<QAction>("Controllasottocartelle1")->isChecked());
  EXPECT_FALSE(Find<QToolButton>("SpeedButton6")->isChecked());
  EXPECT_FALSE(Find<QToolButton>("SpeedButton7")->isChecked());
  EXPECT_FALSE(Find<QAction>("StopScansione1")->isEnabled());
  // The maximum height equals the starting height of 465, so the window can only be resized in
  // width, from 319 up to 648 pixels.
  EXPECT_EQ(window.size(), QSize(647, 465));
  EXPECT_EQ(window.minimumSize(), QSize(319, 171));
  EXPECT_EQ(window.maximumSize(), QSize(648, 465));
  EXPECT_EQ(window.windowTitle(), "Karvelon antivirus 32bit");
  EXPECT_FALSE(window.windowIcon().isNull());
  EXPECT_EQ(window.TrayIcon()->toolTip(), "Karvelon antivirus");
  EXPECT_EQ(Find<TimgLBox>("Memo1")->horizontalExtent(), 1024);
  auto* timer1 = Find<QTimer>("Timer1");
  EXPECT_TRUE(timer1->isActive());
  EXPECT_EQ(timer1->interval(), 1500);
  // The folder tree starts at the root of the first drive.
  EXPECT_EQ(Find<DirectoryListBox>("DirectoryListBox1")->Directory(), "/");
  EXPECT_EQ(Find<QComboBox>("DriveComboBox1")->currentText(), "/");
}

TEST_F(StartTest, CaptionsComeFromTheCatalogueAndAFewTextsAreFixed) {
  Window();
  // One expected caption: the control's object name, then either a catalogue message number or,
  // when that number is 0, the fixed string.
  struct Caption {
    const char* control;
    int message;  // 0: the fixed text below
    const char* fixed;
  };
  const Caption captions[] = {
      {"SpeedButton1", msg::kScanButton, nullptr},      {"SpeedButton2", msg::kExitButton, nullptr},
      {"Label19", msg::kResourcesToCheck, nullptr},     {"Label2", msg::kVersion, nullptr},
      {"SpeedButton3", msg::kAddFolderButton, nullptr}, {"Label6", msg::kUseTimerLabel, nullptr},
      {"Label7", msg::kInternetModeLabel, nullptr},     {"BitBtn2", msg::kRemoveDownloadFolders, nullptr},
      {"Label4", msg::kVirusListLabel, nullptr},        {"AvviaScansione1", msg::kMenuStartScan, nullptr},
      {"File1", msg::kMenuFile, nullptr},               {"Controllasottocartelle1", msg::kMenuCheckSubfolders, nullptr},
      {"ControllaTuttiFile1", msg::kMenuScanAllFiles, nullptr},
      {"Automatico1", 0, "&Internet"},                  {"SpeedButton14", 0, "I"},
      {"Label3", 0, "AntiVirus "},                      {"Label1", 0, "Karvelon"},
      {"ConnectBTN", msg::kUpdateConnect, nullptr},     {"ftpConnection", msg::kUpdateDisconnected, nullptr},
      {"MostraKarvelon1", msg::kTrayShow, nullptr},     {"NascondiPannello1", msg::kTrayHide, nullptr},
      {"AvviaScansione2", msg::kTrayStartScan, nullptr}, {"ChiudiKarvelon1", msg::kTrayClose, nullptr},
  };
  for (const Caption& c : captions) {
    QObject* control = window_->findChild<QObject*>(c.control);
    ASSERT_NE(control, nullptr) << c.control;
    QString text;
    // Each cast that matches overwrites text. A menu's caption is its title, the others' their
    // text. A control of none of these kinds leaves text empty, and the comparison below fails.
    if (auto* label = qobject_cast<QLabel*>(control)) text = label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(control)) text = button->text();
    if (auto* item = qobject_cast<QAction*>(control)) text = item->text();
    if (auto* menu = qobject_cast<QMenu*>(control)) text = menu->title();
    // A nonzero number wins over the fixed text. The check that follows keeps an empty catalogue
    // entry from passing against an empty caption.
    const std::string expected = c.message ? Text(MessageNumber(c.message)) : c.fixed;
    EXPECT_FALSE(expected.empty()) << c.control;
    EXPECT_EQ(text.toStdString(), expected) << c.control;
  }

  auto* tabs = Find<QTabBar>("TabSet1");
  ASSERT_EQ(tabs->count(), 5);
  // The five tab captions are consecutive catalogue entries: tab 2, for example, must show message
  // kTabSetup + 2.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(tabs->tabText(i).toStdString(), Text(MessageNumber(msg::kTabSetup + i)));
  EXPECT_EQ(tabs->currentIndex(), 0);

  const std::pair<const char*, const char*> shortcuts[] = {
      {"AvviaScansione1", "Ctrl+A"}, {"StopScansione1", "Ctrl+C"}, {"mostraSetup1", "Ctrl+S"},
      {"MostraReport1", "Ctrl+R"},   {"Allargafinestra1", "Ctrl+G"}, {"Attivatimer1", "Ctrl+T"},
      {"ModalitInternet1", "Ctrl+I"}};
  // QKeySequence parses the portable "Ctrl+X" form, so the comparison does not depend on the
  // platform's key names.
  for (const auto& [item, keys] : shortcuts) EXPECT_EQ(Find<QAction>(item)->shortcut(), QKeySequence(keys)) << item;

  // Hints are resolved from their numbers: tooltips and the status line.
  EXPECT_EQ(Find<QPushButton>("SpeedButton1")->toolTip().toStdString(), Text(msg::kHintStartScan));
  EXPECT_EQ(Find<QAction>("Stampa1")->statusTip().toStdString(), Text(msg::kHintPrint));
}

// The status line follows status-tip events, but a tip that arrives while ScanRunning is set is
// dropped and the previous text stays.
TEST_F(StartTest, TheStatusLineShowsHintsExceptDuringAScan) {
  TMain& window = Window();
  auto* status1 = Find<QLabel>("status1");
  QStatusTipEvent hint("a hint");
  QCoreApplication::sendEvent(&window, &hint);
  EXPECT_EQ(status1->text(), "a hint");

  // ScanRunning is set by hand here, with no real scan. It is cleared again afterwards so that the
  // window's close in teardown sees no scan.
  window.Options().ScanRunning = true;
  QStatusTipEvent another("another hint");
  QCoreApplication::sendEvent(&window, &another);
  EXPECT_EQ(status1->text(), "a hint");
  window.Options().ScanRunning = false;
}

// One language run: the number written as [Langue] Setup, and whether Label6 is expected to be
// drawn small.
struct LanguageCase {
  int language;
  bool small;
};

// Gives gtest a readable parameter in failure messages instead of the struct's raw bytes.
void PrintTo(const LanguageCase& c, std::ostream* out) { *out << "language " << c.language; }

class Label6Test : public WindowTest, public testing::WithParamInterface<LanguageCase> {};

TEST_P(Label6Test, ALongCaptionIsDrawnSmallerAndPlain) {
  folder.Write("config/karvelon/KARVELON.INI", "[Langue]\r\nSetup=" + std::to_string(GetParam().language) + "\r\n");
  Window();
  auto* label6 = Find<QLabel>("Label6");
  // Length decides the case. "Timer nutzen" has 12 characters, more than 10, so small is true.
  // "Usa Timer" and "Use timer" have 9 each, so small is false.
  EXPECT_EQ(label6->text().size() > 10, GetParam().small) << label6->text().toStdString();
  // Small means exactly 8 points and not bold; either alone does not count.
  EXPECT_EQ(label6->font().pointSize() == 8 && !label6->font().bold(), GetParam().small);
}

// "Usa Timer" and "Use timer" fit; "Timer nutzen" does not.
INSTANTIATE_TEST_SUITE_P(Languages, Label6Test,
                         testing::Values(LanguageCase{1, false}, LanguageCase{2, false}, LanguageCase{4, true}),
                         [](const testing::TestParamInfo<LanguageCase>& info) {
                           // Test names become, for example,
                           // "Languages/Label6Test.ALongCaptionIsDrawnSmallerAndPlain/Language4".
                           return "Language" + std::to_string(info.param.language);
                         });

// Which pictures and decorations one colour depth is expected to give.
struct DepthCase {
  int depth;
  bool pictures;     // folder tree, backgrounds
  bool report;       // Memo1's background
  bool strips;       // the report's picture strips
  bool shapes;       // the decoration shapes
  QColor driveList;  // DriveComboBox1's base colour, when the depth sets one
};

void PrintTo(const DepthCase& c, std::ostream* out) { *out << c.depth << " bits per pixel"; }

class DepthTest : public WindowTest, public testing::WithParamInterface<DepthCase> {};

TEST_P(DepthTest, PicturesFollowTheColourDepth) {
  const DepthCase& c = GetParam();
  // Builds the window as if the screen had c.depth bits per pixel.
  TMain& window = Window(c.depth);
  EXPECT_EQ(window.ColourDepth(), c.depth);
  EXPECT_EQ(!Find<DirectoryListBox>("DirectoryListBox1")->GNDImage().isNull(), c.pictures);
  EXPECT_EQ(!Find<TimgLBox>("imgLBox2")->backgroundPicture().isNull(), c.pictures);
  EXPECT_EQ(!Find<TimgLBox>("Memo1")->backgroundPicture().isNull(), c.report);
  EXPECT_EQ(window.Strips().HasStrips(), c.strips);
  // The download list's picture is a file of the program folder, at any depth.
  EXPECT_FALSE(Find<TimgLBox>("imgLBox3")->backgroundPicture().isNull());
  for (const char* shape : {"Shape1", "Shape2", "Shape3", "Shape4", "Shape5"})
    EXPECT_EQ(Find<QWidget>(shape)->isVisible(), c.shapes) << shape;
  // A default QColor is invalid, so the base colour is checked only at 8 bits (black) and 4 bits
  // (white).
  if (c.driveList.isValid()) {
    EXPECT_EQ(Find<QComboBox>("DriveComboBox1")->palette().color(QPalette::Base), c.driveList);
  }
}

// The shapes are shown only at 4 bits, the one case with no pictures at all. The report loses its
// background already at 8 bits.
INSTANTIATE_TEST_SUITE_P(Depths, DepthTest,
                         testing::Values(DepthCase{32, true, true, true, false, QColor()},
                                         DepthCase{16, true, true, true, false, QColor()},
                                         DepthCase{8, true, false, true, false, QColor(Qt::black)},
                                         DepthCase{4, false, false, false, true, QColor(Qt::white)}),
                         [](const testing::TestParamInfo<DepthCase>& info) {
                           // Names such as "16BitsPerPixel".
                           return std::to_string(info.param.depth) + "BitsPerPixel";
                         });

// Deletes two of the program folder's picture files before the window is built.
TEST_F(StartTest, MissingPictureFilesAreReportedAndTheStartGoesOn) {
  std::filesystem::remove(ProgramFolder() + "40.bmp");
  std::filesystem::remove(ProgramFolder() + "St2.bmp");
  bool splashShowsText = false;
  // The dialog named "Form1" is taken to be a TSplashForm. Without its picture it should show
  // Panel1, its text panel, instead.
  dialogs.On("Form1", [&](QDialog& dialog) {
    splashShowsText = !static_cast<TSplashForm&>(dialog).ShowsPicture() &&
                      dialog.findChild<QWidget*>("Panel1")->isVisibleTo(&dialog);
    return int(QDialog::Accepted);
  });
  // A list is written so the resource list can be seen to load normally despite the missing
  // pictures.
  WriteResourceList({"/somewhere/"});
  TMain& window = Window();

  // Exactly one error per missing file, in the order the window loads them.
  ASSERT_EQ(dialogs.errors.size(), 2u);
  EXPECT_TRUE(dialogs.errors[0].contains("40.bmp"));
  EXPECT_TRUE(dialogs.errors[1].contains("St2.bmp"));
  EXPECT_TRUE(splashShowsText);
  EXPECT_FALSE(window.windowIcon().isNull());
  EXPECT_NE(window.TrayIcon(), nullptr);
  EXPECT_EQ(Items(*Find<TimgLBox>("imgLBox2")), std::vector<std::string>{"/somewhere/"});
  // One of the removed files is the download list's picture, so that list is left with no
  // background.
  EXPECT_TRUE(Find<TimgLBox>("imgLBox3")->backgroundPicture().isNull());
}

// The splash runs an event loop of its own: while it is open the window is
// busy, so a scan asked for meanwhile waits for it; it is no scan itself, so
// ScanRunning stays the scan's.
TEST_F(StartTest, TheSplashHoldsTheWindowWhileOpenAndLeavesScanRunningToTheScan) {
  // The single resource is an empty folder, so a scan taken up here has no files to go through.
  WriteResourceList({folder.MakeFolder("empty")});
  TMain& window = Window();
  // Each starting value is the opposite of what is expected, so a handler that never ran fails
  // every check.
  std::size_t requestsWhileOpen = 99;
  bool busyWhileOpen = false;
  bool runningWhileOpen = true;
  dialogs.On("Form1", [&](QDialog& dialog) {
    busyWhileOpen = window.Busy().IsBusyWith(BusyState::Work::AboutBox);
    runningWhileOpen = window.Options().ScanRunning;
    // A scan request is posted and delivered while the splash holds the window. The count staying
    // 0 shows that a busy window does not take it up.
    PostScanRequest(window, -1, ScanRequestList::Resources);
    QCoreApplication::sendPostedEvents(&window, ScanRequestEvent::kType);
    requestsWhileOpen = window.Runs().ScanRequestCount();
    EXPECT_TRUE(static_cast<TSplashForm&>(dialog).ShowsPicture());
    EXPECT_EQ(dialog.size(), QSize(508, 399));
    // Showing starts the one tick that closes it.
    dialog.show();
    auto* timer1 = dialog.findChild<QTimer*>("Timer1");
    EXPECT_TRUE(timer1->isActive() && timer1->isSingleShot());
    EXPECT_EQ(timer1->interval(), 1500);
    // Hidden again before returning, so no window stays on screen after the handler.
    dialog.hide();
    return int(QDialog::Accepted);
  });

  // Opens the splash through the menu handler; the "Form1" handler above answers it.
  window.About1Click();
  EXPECT_TRUE(busyWhileOpen);
  EXPECT_FALSE(runningWhileOpen);
  EXPECT_EQ(requestsWhileOpen, 0u);
  EXPECT_FALSE(window.Busy().IsBusy());
  // Once the splash has closed, delivering the posted scan-request events again gets the request
  // counted exactly once.
  QCoreApplication::sendPostedEvents(&window, ScanRequestEvent::kType);
  EXPECT_EQ(window.Runs().ScanRequestCount(), 1u) << "the request is taken up once the splash is closed";
}

TEST_F(StartTest, TheSplashOpenedDuringAScanLeavesTheScansFlagAndHold) {
  const std::string sample = folder.MakeFolder("sample");
  // Three small files give the scan something to go through, so DuringScan's callback finds a scan
  // in progress.
  for (const char* name : {"a.com", "b.com", "c.com"}) folder.Write(std::string("sample/") + name, "plain");
  WriteResourceList({sample});
  TMain& window = Window();
  dialogs.On("Form1", [](QDialog&) { return int(QDialog::Accepted); });

  bool opened = false;
  bool runningAfter = false;
  bool scanHoldsAfter = false;
  // The callback runs only once the click on SpeedButton1 below starts the scan. If it never runs,
  // opened stays false and the ASSERT stops the test.
  DuringScan([&] {
    window.About1Click();
    opened = true;
    runningAfter = window.Options().ScanRunning;
    scanHoldsAfter = window.Busy().IsBusyWith(BusyState::Work::ScanRun);
  });
  Find<QPushButton>("SpeedButton1")->click();

  ASSERT_TRUE(opened);
  EXPECT_TRUE(runningAfter);
  EXPECT_TRUE(scanHoldsAfter);
  // After the scan ends, neither the scan nor the splash still holds the window.
  EXPECT_FALSE(window.Busy().IsBusy());
}

// At 4 bits per pixel the screen has 2^4 = 16 colours, below the 256 that 8 bits give, so the
// splash shows its text.
TEST_F(StartTest, BelowTwoHundredFiftySixColoursTheSplashShowsItsText) {
  bool showsPicture = true;
  dialogs.On("Form1", [&](QDialog& dialog) {
    showsPicture = static_cast<TSplashForm&>(dialog).ShowsPicture();
    return int(QDialog::Accepted);
  });
  Window(4);
  EXPECT_FALSE(showsPicture);
  // Showing the text at low depth is a choice, not a missing file, so no error is reported.
  EXPECT_TRUE(dialogs.errors.empty());
}

// A first start, or a package install that no setup ran for: the settings
// file names no language, so the user's locale does, and nothing is written
// for it.
TEST_F(StartTest, WithoutALanguageInTheSettingsTheLocaleChoosesItAndNothingIsWritten) {
  // A locale value for LANG and the catalogue language number it should give.
  struct Case {
    const char* lang;
    std::uint16_t expected;
  };
  // pt_BR matches none of the five languages and gets 1, the same number as Italian.
  const Case cases[] = {{"it_IT.UTF-8", 1}, {"en_GB.UTF-8", 2}, {"fr_FR.UTF-8", 3},
                        {"de_DE.UTF-8", 4}, {"es_ES.UTF-8", 5}, {"pt_BR.UTF-8", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang);
    // LANG is set before the window is built, and it stays set to the last case afterwards.
    qputenv("LANG", c.lang);
    // Removing the settings file each round keeps a language left by an earlier round from hiding
    // the locale's choice.
    std::filesystem::remove(folder.SettingsFile());
    // A second catalogue at the expected language supplies the texts the window's captions must
    // equal.
    MessageCatalogue expected(ProgramFolder() + kLanguageFileName);
    expected.SetLanguageNumber(c.expected);
    {
      // The window lives in its own block, so it is destroyed, and has written its settings,
      // before the file is read.
      TMain window(Setup(32));
      window.show();
      EXPECT_EQ(window.Catalogue().LanguageNumber(), c.expected);
      EXPECT_EQ(window.findChild<QLabel*>("Label19")->text().toStdString(),
                expected.GetDisplayText(msg::kResourcesToCheck));
      // The notification-area menu too, which once stayed Italian.
      EXPECT_EQ(window.findChild<QAction*>("ChiudiKarvelon1")->text().toStdString(),
                expected.GetDisplayText(msg::kTrayClose));
      ASSERT_TRUE(window.close());
    }
    // The settings file must hold no [Langue] Setup key, even after the window was closed and
    // wrote its settings.
    EXPECT_FALSE(ProfileFile(folder.SettingsFile()).Holds("Langue", "Setup"));
  }
  // A language in the settings file is the user's or the installer's choice.
  folder.Write("config/karvelon/KARVELON.INI", "[Langue]\r\nSetup=3\r\n");
  // LANG is still pt_BR.UTF-8, which alone would give 1. The file's Setup=3 wins and gives 3.
  TMain window(Setup(32));
  EXPECT_EQ(window.Catalogue().LanguageNumber(), 3);
}

TEST_F(StartTest, SettingsAndListsAreWrittenOnClose) {
  const std::string added = folder.MakeFolder("added");
  const std::string download = folder.MakeFolder("download");
  // A program-folder auto.cfg with one download folder, CRLF-terminated like the other list files.
  folder.Write("program/auto.cfg", download + "\r\n");
  // If the schedule dialog "Form2" opens, it is answered with AcceptSchedule's reply.
  dialogs.On("Form2", AcceptSchedule());
  TMain& window = Window();

  // Points the folder tree at the new folder, so that clicking SpeedButton3 adds it to the
  // resource list.
  Find<DirectoryListBox>("DirectoryListBox1")->setDirectory(QString::fromStdString(added));
  Find<QToolButton>("SpeedButton3")->click();
  Find<QToolButton>("SpeedButton6")->click();
  Find<QAction>("SalvaReport1")->trigger();  // off
  ASSERT_TRUE(window.close());

  const ProfileFile ini(folder.SettingsFile());
  EXPECT_TRUE(ini.ReadBool("Timer", "Active", false));
  EXPECT_FALSE(ini.ReadBool("Internet", "Active", true));
  EXPECT_FALSE(ini.ReadBool("SaveLog", "Active", true));
  // The log's name is written whatever saving says. The lists and the log
  // go beside the settings file; the program folder's copies stay as shipped.
  const std::string settingsFolder = folder / "config/karvelon/";
  EXPECT_EQ(ini.ReadString("LogFile", "Active", ""), settingsFolder + "report.log");
  // The original "/" comes first and the added folder after it, in the order they were added.
  EXPECT_EQ(ReadListFile(settingsFolder + "List.cfg").Entries, (std::vector<std::string>{"/", added}));
  EXPECT_EQ(ReadListFile(settingsFolder + "auto.cfg").Entries, std::vector<std::string>{download});
  // The program folder's auto.cfg stays byte for byte as written, CRLF included.
  EXPECT_EQ(folder.Read("program/auto.cfg"), download + "\r\n");
  EXPECT_FALSE(folder.Exists("program/List.cfg"));
}

TEST_F(StartTest, WithSavingOffAtStartTheLogNameIsWrittenEmpty) {
  // Saving is off and an old log name is stored, to show that closing overwrites the name.
  folder.Write("config/karvelon/KARVELON.INI", "[SaveLog]\r\nActive=0\r\n[LogFile]\r\nActive=/old/name.log\r\n");
  TMain& window = Window();
  EXPECT_FALSE(Find<QAction>("SalvaReport1")->isChecked());
  ASSERT_TRUE(window.close());
  // The default "unset" tells a missing key apart from an empty value, so this expects the key
  // written, with nothing in it.
  EXPECT_EQ(ProfileFile(folder.SettingsFile()).ReadString("LogFile", "Active", "unset"), "");
}

TEST_F(StartTest, AListThatCannotBeWrittenIsReportedOnceAndTheSettingsAreStillWritten) {
  TMain& window = Window();
  // Saving is turned off so that the SaveLog value read back later shows the settings were still
  // written.
  Find<QAction>("SalvaReport1")->trigger();  // off
  // A folder where the list file should be: nothing can be written there.
  std::filesystem::create_directories(folder / "config/karvelon/List.cfg/inside");
  ASSERT_TRUE(window.close());
  ASSERT_EQ(dialogs.errors.size(), 1u);
  EXPECT_TRUE(dialogs.errors[0].contains("List.cfg")) << dialogs.errors[0].toStdString();
  // The error includes the system's own text for that error code, whatever the C library words it
  // as.
  EXPECT_TRUE(dialogs.errors[0].contains(QString::fromStdString(std::make_error_code(std::errc::is_a_directory).message())));
  EXPECT_FALSE(ProfileFile(folder.SettingsFile()).ReadBool("SaveLog", "Active", true));
  // auto.cfg is still written after List.cfg has failed.
  EXPECT_TRUE(folder.Exists("config/karvelon/auto.cfg"));
}

TEST_F(StartTest, CopiesAKilledWindowLeftBehindGoAtTheStart) {
  // The child exits at once and is reaped, so its pid names a process that no longer runs: the
  // folder named after it looks left behind by a killed window.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  // Temporary folders sit under a folder for each user id, and inside it one folder for each
  // process id.
  const std::string own = "tmp/karvelon-" + std::to_string(::getuid()) + "/";
  folder.Write(own + std::to_string(child) + "/ZIPabcdef", "a member of a killed scan");

  TMain& window = Window();
  EXPECT_FALSE(folder.Exists(own + std::to_string(child)));
  // The window's own temporary folder is named after this process's pid.
  EXPECT_EQ(window.TempFolder(), folder / own + std::to_string(::getpid()) + "/");
  EXPECT_TRUE(dialogs.errors.empty());
  // Destroying the window removes its own temporary folder as well.
  window_.reset();
  EXPECT_FALSE(folder.Exists(own + std::to_string(::getpid())));
}

TEST_F(StartTest, AListThatCannotBeReadIsSaidAndKeptAsItIs) {
  using namespace std::string_literals;
  // Past a NUL byte the rest of the list would be lost, and a list that is
  // no list must not become "/", the whole machine.
  const std::string resources = "/kept/\r\n\0/lost/\r\n"s;
  // The second line is kMaxListEntry + 1 characters, one more than a list line may hold.
  const std::string downloads = "/dl/\r\n"s + std::string(kMaxListEntry + 1, 'x') + "\r\n";
  folder.Write("config/karvelon/List.cfg", resources);
  folder.Write("config/karvelon/auto.cfg", downloads);
  TMain& window = Window();

  // One error per list, resources first: an unreadable list, then the line that is too long.
  ASSERT_EQ(dialogs.errors.size(), 2u);
  EXPECT_TRUE(dialogs.errors[0].startsWith(QString::fromStdString(Text(msg::kListNotRead))));
  EXPECT_TRUE(dialogs.errors[0].contains("List.cfg"));
  EXPECT_TRUE(dialogs.errors[1].startsWith(QString::fromStdString(Text(msg::kListLinesTooLong))));
  EXPECT_TRUE(dialogs.errors[1].endsWith("auto.cfg: 2")) << dialogs.errors[1].toStdString();
  // The unreadable list yields no entries, rather than falling back to "/".
  EXPECT_TRUE(window.ResourceEntries().empty());
  EXPECT_EQ(window.DownloadFolderEntries(), std::vector<std::string>{"/dl/"});

  // With no resources, the scan button only writes a line to the report; the window's default
  // language is Italian.
  window.SpeedButton1Click(nullptr);
  EXPECT_EQ(ReportLines().back(), "Nessuna risorsa selezionata!");
  ASSERT_TRUE(window.close());
  // The unread list is left exactly as it was, NUL byte and all.
  EXPECT_EQ(folder.Read("config/karvelon/List.cfg"), resources);
  // The list that was read is written back without the line no path can be.
  EXPECT_EQ(folder.Read("config/karvelon/auto.cfg"), "/dl/\r\n");
  // Closing adds no further errors to the two from the start.
  EXPECT_EQ(dialogs.errors.size(), 2u);
}

}  // namespace
}  // namespace kv::test
