// The window's one busy state. While an action on infected files walks the
// report, no entry point starts a scan or a second action: the start button
// and menus, the tray's start item, a posted scan request, a due schedule and
// a watched download folder that changed. What asks for a scan is not lost:
// the request waits and is taken up when the window is free, the schedule and
// the watch at the next tick. A scan run and printing hold the window the same
// way.

#include <QAction>
#include <QCoreApplication>
#include <QPrintDialog>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "catalogue/message_numbers.h"
#include "controls/imagelistbox/timg_lbox.h"
#include "report/report_list.h"
#include "tests/window/window_test_support.h"
#include "ui/actions/fcopia.h"
#include "ui/actions/start_action.h"

namespace kv::test {
namespace {

constexpr int kDeleteAction = 2;
constexpr int kVictims = 3;

// Tuesday 15 December 2026 at `hour`:30:15.
std::tm HalfPast(int hour) {
  std::tm now{};
  now.tm_year = 2026 - 1900;
  now.tm_mon = 11;
  now.tm_mday = 15;
  now.tm_wday = 2;
  now.tm_hour = hour;
  now.tm_min = 30;
  now.tm_sec = 15;
  return now;
}

// What an entry point case pokes at.
struct Scene {
  TMain& window;
  std::string downloads;  // the watched download folder, ending with "/"
};

struct EntryPointCase {
  const char* name;
  const char* settings;  // KARVELON.INI
  // Runs in the middle of the action's walk over the report.
  std::function<void(const Scene&)> poke;
  // Runs once the action is over and the window is free.
  std::function<void(const Scene&)> afterwards;
  // The folder the scan then taken up checks ("sample" or "downloads"), or
  // null when nothing is to be taken up.
  const char* scanned;
};

void PrintTo(const EntryPointCase& c, std::ostream* out) { *out << c.name; }

template <typename T>
T* Control(TMain& window, const char* name) {
  return window.findChild<T*>(QString::fromLatin1(name));
}

void Nothing(const Scene&) {}

void Tick(const Scene& scene) { scene.window.Timer1Timer(); }

const EntryPointCase kEntryPoints[] = {
    {"TrayScanItem", "",
     [](const Scene& scene) {
       scene.window.UpdateTrayMenu();  // as the menu does when it opens
       QAction* item = Control<QAction>(scene.window, "AvviaScansione2");
       EXPECT_FALSE(item->isEnabled());
       item->trigger();
       // A menu opened before the action began still offers the item.
       scene.window.SpeedButton1Click(item);
     },
     Nothing, nullptr},
    {"StartButtonMenuAndDoubleClick", "",
     [](const Scene& scene) {
       scene.window.SpeedButton1Click(Control<QPushButton>(scene.window, "SpeedButton1"));
       scene.window.SpeedButton1Click(Control<QAction>(scene.window, "AvviaScansione1"));
       TimgLBox* resources = Control<TimgLBox>(scene.window, "imgLBox2");
       resources->setCurrentRow(0);
       scene.window.SpeedButton1Click(resources);
     },
     Nothing, nullptr},
    {"PostedScanRequest", "",
     [](const Scene& scene) { PostScanRequest(scene.window, -1, ScanRequestList::Resources); }, Nothing,
     "sample"},
    {"DueSchedule", "[Timer]\r\nActive=1\r\nDay=38\r\nMonth=12\r\nHour=10\r\nMin=30\r\n", Tick, Tick, "sample"},
    {"WatchedFolderChange", "[Internet]\r\nActive=1\r\n",
     [](const Scene& scene) {
       std::ofstream(scene.downloads + "new.com") << EicarText();
       Tick(scene);
     },
     Tick, "downloads"},
    {"SecondAction", "",
     [](const Scene& scene) {
       EXPECT_EQ(scene.window.InfectedFileAction(kDeleteAction, "again"), kActionNotStarted);
     },
     Nothing, nullptr},
    {"Closing", "",
     [](const Scene& scene) {
       EXPECT_FALSE(scene.window.close());
       EXPECT_TRUE(scene.window.isVisible());
     },
     Nothing, nullptr},
};

class BusyTest : public WindowTest {
 protected:
  // Scannable folders and the infected files of the report.
  void SetUpFolders(const std::string& settings) {
    sample = folder.MakeFolder("sample");
    folder.Write("sample/eicar.com", EicarText());
    WriteResourceList({sample});
    downloads = folder.MakeFolder("downloads");
    folder.Write("program/auto.cfg", downloads + "\r\n");
    folder.Write("config/karvelon/KARVELON.INI", settings);
    for (int i = 0; i < kVictims; ++i)
      victims.push_back(folder.Write("victims/v" + std::to_string(i) + ".com", EicarText()));
    clock = [this] { return now; };
  }

  // The window with the victims in its report; its timer ticks only when a
  // test says so, and from then on the schedule's moment is due.
  TMain& PreparedWindow() {
    TMain& window = Window();
    Find<QTimer>("Timer1")->stop();
    now = HalfPast(10);
    // As a scan of their folder reports them, with the way back to each file.
    for (const std::string& victim : victims) {
      struct stat info {};
      EXPECT_EQ(::stat(victim.c_str(), &info), 0);
      window.Report().AddReportEntry(victim, "EICAR test file", ReportFlags::rfInfectedFile | 1).Origin =
          ScannedFileOrigin{folder / "victims/", info.st_dev, info.st_ino};
    }
    return window;
  }

  // Deletes the victims from the enlarged report's action list; `poke` runs
  // after the first entry is done, and then whatever it posted is delivered,
  // still inside the action.
  void DeleteVictimsWhile(const std::function<void()>& poke) {
    TMain& window = *window_;
    dialogs.On("fcopia", [&](QDialog& shown) {
      QObject::connect(static_cast<Tfcopia*>(&shown), &Tfcopia::EntryDone, &shown, [&](int index) {
        if (index != 0) return;
        busyWithAction = window.Busy().IsBusyWith(BusyState::Work::InfectedFileAction);
        poke();
        QCoreApplication::sendPostedEvents(&window, ScanRequestEvent::kType);
        requestsDuringAction = window.Runs().ScanRequestCount();
        reportSizeDuringAction = window.Report().size();
      });
      return shown.exec();
    });
    Find<QAction>("Allargafinestra1")->trigger();
    ASSERT_NE(window.EnlargedReport(), nullptr);
    window.EnlargedReport()->ComboBox1Change(kDeleteAction);
  }

  // The action went over the whole report it started with.
  void ExpectVictimsDeleted() {
    for (int i = 0; i < kVictims; ++i) {
      SCOPED_TRACE(victims[std::size_t(i)]);
      EXPECT_FALSE(std::filesystem::exists(victims[std::size_t(i)]));
      const ReportEntry& entry = *window_->Report().at(std::size_t(i));
      EXPECT_EQ(entry.TextOrEmpty(), victims[std::size_t(i)]);
      EXPECT_TRUE(entry.Flags & ReportFlags::rfDeleted);
    }
  }

  bool Reports(const std::string& line) {
    const std::vector<std::string> lines = ReportLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  std::string sample;
  std::string downloads;
  std::vector<std::string> victims;
  std::tm now = HalfPast(9);  // the clock's time: the schedule is due at 10:30
  bool busyWithAction = false;
  std::size_t requestsDuringAction = 99;
  std::size_t reportSizeDuringAction = 0;
};

class EntryPointTest : public BusyTest, public testing::WithParamInterface<EntryPointCase> {};

TEST_P(EntryPointTest, StartsNothingDuringAnActionAndLosesNothing) {
  const EntryPointCase& c = GetParam();
  SetUpFolders(c.settings);
  TMain& window = PreparedWindow();
  const Scene scene{window, downloads};

  DeleteVictimsWhile([&] { c.poke(scene); });

  EXPECT_TRUE(busyWithAction);
  EXPECT_EQ(requestsDuringAction, 0u);
  EXPECT_EQ(reportSizeDuringAction, std::size_t(kVictims)) << "no scan wrote into the report";
  ExpectVictimsDeleted();
  ASSERT_FALSE(window.Busy().IsBusy());

  c.afterwards(scene);
  QCoreApplication::sendPostedEvents(&window, ScanRequestEvent::kType);
  if (c.scanned) {
    EXPECT_EQ(window.Runs().ScanRequestCount(), 1u) << "taken up once the window is free, once";
    EXPECT_TRUE(Reports(Text(msg::kReportChecking) + " " + folder / c.scanned + "/"));
  } else {
    EXPECT_EQ(window.Runs().ScanRequestCount(), 0u);
    EXPECT_EQ(window.Report().size(), std::size_t(kVictims)) << "a refused command is not queued";
  }
}

INSTANTIATE_TEST_SUITE_P(While, EntryPointTest, testing::ValuesIn(kEntryPoints),
                         [](const testing::TestParamInfo<EntryPointCase>& info) { return info.param.name; });

TEST_F(BusyTest, RequestsThatWaitAreTakenUpOnceEachInTheOrderTheyCame) {
  SetUpFolders("");
  TMain& window = PreparedWindow();
  std::vector<std::string> titles;

  DeleteVictimsWhile([&] {
    PostScanRequest(window, 0, ScanRequestList::DownloadFolders);
    PostScanRequest(window, -1, ScanRequestList::Resources);
    PostScanRequest(window, 0, ScanRequestList::DownloadFolders);  // the same again: one scan covers both
  });
  ASSERT_EQ(requestsDuringAction, 0u);
  for (int round = 0; round < 3; ++round) QCoreApplication::sendPostedEvents(&window, ScanRequestEvent::kType);

  EXPECT_EQ(window.Runs().ScanRequestCount(), 2u);
  for (const std::string& line : ReportLines())
    if (line.rfind(Text(msg::kReportChecking) + " /", 0) == 0) titles.push_back(line);
  EXPECT_EQ(titles, (std::vector<std::string>{Text(msg::kReportChecking) + " " + downloads,
                                              Text(msg::kReportChecking) + " " + sample}));
}

TEST_F(BusyTest, NoActionStartsDuringAScan) {
  SetUpFolders("");
  for (const char* name : {"a.com", "b.com"}) folder.Write(std::string("sample/") + name, "plain");
  TMain& window = PreparedWindow();

  int started = -1;
  DuringScan([&] { started = window.InfectedFileAction(kDeleteAction, "during the scan"); });
  Find<QPushButton>("SpeedButton1")->click();

  EXPECT_EQ(started, kActionNotStarted);
  EXPECT_EQ(std::count(dialogs.shown.begin(), dialogs.shown.end(), "fcopia"), 0);
  for (const std::string& victim : victims) EXPECT_TRUE(std::filesystem::exists(victim)) << victim;
}

TEST_F(BusyTest, ARequestWaitsForThePrintout) {
  SetUpFolders("");
  TMain& window = PreparedWindow();
  std::size_t requestsWhilePrinting = 99;
  dialogs.On("PrintDialog1", [&](QDialog&) {
    PostScanRequest(window, -1, ScanRequestList::Resources);
    QCoreApplication::sendPostedEvents(&window, ScanRequestEvent::kType);
    requestsWhilePrinting = window.Runs().ScanRequestCount();
    return int(QDialog::Rejected);
  });

  Find<QAction>("Stampa1")->trigger();
  EXPECT_EQ(requestsWhilePrinting, 0u);
  QCoreApplication::sendPostedEvents(&window, ScanRequestEvent::kType);
  EXPECT_EQ(window.Runs().ScanRequestCount(), 1u);
}

// Clicks that let the window draw itself before their own work.
struct RedrawingClick {
  const char* name;
  std::function<void(TMain&)> click;
};

void PrintTo(const RedrawingClick& c, std::ostream* out) { *out << c.name; }

const RedrawingClick kRedrawingClicks[] = {
    {"VirusListTab", [](TMain& window) { Control<QTabBar>(window, "TabSet1")->setCurrentIndex(3); }},
    {"EnlargedReport", [](TMain& window) { Control<QAction>(window, "Allargafinestra1")->trigger(); }},
};

class RedrawTest : public BusyTest, public testing::WithParamInterface<RedrawingClick> {};

TEST_P(RedrawTest, ARequestPostedBeforeTheClickRunsAfterIt) {
  SetUpFolders("");
  TMain& window = PreparedWindow();
  PostScanRequest(window, -1, ScanRequestList::Resources);

  GetParam().click(window);
  EXPECT_EQ(window.Runs().ScanRequestCount(), 0u) << "the scan ran inside the click";
  EXPECT_FALSE(window.Busy().IsBusy());

  QCoreApplication::sendPostedEvents(&window, ScanRequestEvent::kType);
  EXPECT_EQ(window.Runs().ScanRequestCount(), 1u);
  EXPECT_TRUE(Reports(Text(msg::kReportChecking) + " " + sample));
}

INSTANTIATE_TEST_SUITE_P(Click, RedrawTest, testing::ValuesIn(kRedrawingClicks),
                         [](const testing::TestParamInfo<RedrawingClick>& info) { return info.param.name; });

}  // namespace
}  // namespace kv::test
