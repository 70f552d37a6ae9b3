// What the main window starts on its own or hands on: the actions chosen in
// the enlarged report, the scheduled scan with its toggle and dialog, and
// internet mode's watches of the download folders with the buttons that edit
// their list.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "catalogue/message_numbers.h"
#include "ui/folderlistdialog/folder_list_dialog.h"
#include "ui/scheduledialog/scheduler_dialog.h"
#include "controls/imagelistbox/directory_list_box.h"
#include "controls/imagelistbox/timg_lbox.h"
#include "report/log_file.h"
#include "report/report_list.h"
#include "tests/window/window_test_support.h"

namespace kv::test {
namespace {

// The index of the delete entry in the enlarged report's action combo box, which is passed
// straight to ComboBox1Change.
constexpr int kDeleteAction = 2;

// 10:30:15 on Tuesday 15 December 2026.
std::tm HalfPastTen() {
  // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 stand for December 2026. Nothing
  // normalises the struct, so tm_wday is set by hand to match the date.
  std::tm now{};
  now.tm_year = 2026 - 1900;
  now.tm_mon = 11;
  now.tm_mday = 15;
  now.tm_wday = 2;
  now.tm_hour = 10;
  now.tm_min = 30;
  now.tm_sec = 15;
  return now;
}

class AutomaticTest : public WindowTest {
 protected:
  // Tests call this before Window(), so the window they build starts from exactly this text.
  void WriteSettings(const std::string& text) { folder.Write("config/karvelon/KARVELON.INI", text); }
  void WriteDownloadFolders(const std::vector<std::string>& folders) {
    // Each folder is written as one line ending in CRLF.
    std::string list;
    for (const std::string& entry : folders) list += entry + "\r\n";
    folder.Write("program/auto.cfg", list);
  }
  // One tick of Timer1, then the scan request it posted, if any.
  void Tick(TMain& window) {
    // The handler is called directly instead of waiting for the timer. Delivering only the
    // ScanRequestEvent that it posted makes any scan it asked for finish before the test checks
    // anything.
    window.Timer1Timer();
    QCoreApplication::sendPostedEvents(&window, ScanRequestEvent::kType);
  }
  bool Reports(const std::string& line) {
    const std::vector<std::string> lines = ReportLines();
    // The lines are compared whole and exactly, so a line that only contains the text does not
    // count.
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  std::string InfectedLine(const std::string& path) {
    // Builds the full report line for an infected file: the path, the infected status text and the
    // detection name, joined by single spaces.
    return path + " " + Text(msg::kStatusInfected) + " EICAR test file";
  }
};

TEST_F(AutomaticTest, TheEnlargedReportsActionListDeletesTheInfectedFiles) {
  const std::string victim = folder.Write("victim.com", EicarText());
  TMain& window = Window();
  // As a scan of the folder reports it, with the way back to the file.
  struct stat info {};
  // stat must succeed here, or the origin below would carry a zeroed device and inode.
  ASSERT_EQ(::stat(victim.c_str(), &info), 0);
  window.Report().AddReportEntry(victim, "EICAR test file", ReportFlags::rfInfectedFile | 1).Origin =
      ScannedFileOrigin{folder.Folder(), info.st_dev, info.st_ino};
  Find<QAction>("Allargafinestra1")->trigger();
  TForm4* enlarged = window.EnlargedReport();
  ASSERT_NE(enlarged, nullptr);
  auto* timer = Find<QTimer>("Timer1");
  bool busyDuringAction = false;
  // A zero-delay single shot fires only when an event loop next runs. The test expects that to
  // happen inside the action, so the flag records the busy state in the middle of the action.
  QTimer::singleShot(0, &window,
                     [&] { busyDuringAction = window.Busy().IsBusyWith(BusyState::Work::InfectedFileAction); });

  // Choosing the delete entry in the combo box starts the action at once, with no further click.
  enlarged->ComboBox1Change(kDeleteAction);

  EXPECT_FALSE(std::filesystem::exists(victim));
  // Entry 0 is the one added above. The action marks it with rfDeleted and keeps it in the report.
  EXPECT_TRUE(window.Report().at(0)->Flags & ReportFlags::rfDeleted);
  const std::string shown = ReportLines().at(0);
  // The shown line must start with the file's path, and the deleted status must appear somewhere
  // after it.
  EXPECT_EQ(shown.rfind(victim, 0), 0u) << shown;
  EXPECT_NE(shown.find(Text(msg::kStatusDeleted)), std::string::npos) << shown;
  // The window was busy with the action, so nothing else could start, and is
  // free again; the clock's timer ran on.
  EXPECT_TRUE(busyDuringAction);
  EXPECT_FALSE(window.Busy().IsBusy());
  EXPECT_TRUE(timer->isActive());
}

// timerActive is the text written as Active= in the [Timer] section. requests is how many scan
// requests the two ticks must produce in total.
struct ScheduleCase {
  const char* timerActive;
  std::size_t requests;
};

// The same name is used for the test's name and by PrintTo, so a failure message shows ToggleDown
// or ToggleUp.
std::string ScheduleCaseName(const ScheduleCase& c) {
  return std::string(c.timerActive) == "1" ? "ToggleDown" : "ToggleUp";
}
// gtest calls this PrintTo to show a parameter by name instead of as raw bytes.
void PrintTo(const ScheduleCase& c, std::ostream* out) { *out << ScheduleCaseName(c); }

class ScheduleTest : public AutomaticTest, public testing::WithParamInterface<ScheduleCase> {};

TEST_P(ScheduleTest, ADueMomentScansTheResourceListOnceWhenTheToggleIsDown) {
  const std::string sample = folder.MakeFolder("sample");
  folder.Write("sample/eicar.com", EicarText());
  WriteResourceList({sample});
  // Hour and Min match the fixed clock's 10:30, so the moment is due on the very first tick.
  WriteSettings(std::string("[Timer]\r\nActive=") + GetParam().timerActive +
                "\r\nDay=38\r\nMonth=12\r\nHour=10\r\nMin=30\r\n");
  // The window's clock is replaced by a fixed time, so every tick sees 10:30:15 whatever the real
  // time is.
  clock = HalfPastTen;
  TMain& window = Window();

  Tick(window);
  // Both ticks fall in the same minute, so with the toggle down the count must stay at one, not
  // two.
  Tick(window);  // the same minute: not again

  EXPECT_EQ(window.Runs().ScanRequestCount(), GetParam().requests);
  // The infected line appears only if a scan actually ran, so it must match the count of requests.
  EXPECT_EQ(Reports(InfectedLine(sample + "eicar.com")), GetParam().requests > 0);
  // The clock runs either way.
  EXPECT_EQ(Find<QLabel>("Status2")->text().left(8), "10.30.15");
}

INSTANTIATE_TEST_SUITE_P(Toggle, ScheduleTest, testing::Values(ScheduleCase{"1", 1}, ScheduleCase{"0", 0}),
                         [](const testing::TestParamInfo<ScheduleCase>& info) { return ScheduleCaseName(info.param); });

TEST_F(AutomaticTest, TheScheduleToggleKeepsItsSchedulerDialogsAnswer) {
  TMain& window = Window();
  auto* toggle = Find<QToolButton>("SpeedButton6");
  auto* menuItem = Find<QAction>("Attivatimer1");

  // Cancel: the toggle goes back up, nothing is stored.
  toggle->click();
  EXPECT_FALSE(toggle->isChecked());
  EXPECT_FALSE(menuItem->isChecked());
  // The schedule's Day keeps its unset value because nothing was accepted.
  EXPECT_EQ(window.Schedule().Day, kNothingChosen);

  // The handler fills in the scheduler dialog as a user would: every day, every month, at 7:45. It
  // then accepts the dialog through AcceptSchedule.
  dialogs.On("Form2", [](QDialog& dialog) {
    auto& form2 = static_cast<TForm2&>(dialog);
    form2.ComboBox1()->setCurrentIndex(kEveryDayItem);
    form2.ComboBox2()->setCurrentIndex(kEveryMonthItem);
    form2.Edit1()->setText("7");
    form2.Edit2()->setText("45");
    return AcceptSchedule()(dialog);
  });
  menuItem->trigger();  // the menu flips the toggle
  EXPECT_TRUE(toggle->isChecked());
  EXPECT_TRUE(menuItem->isChecked());
  // The stored Day is the index of the item chosen in the first combo box.
  EXPECT_EQ(window.Schedule().Day, kEveryDayItem);
  EXPECT_EQ(window.Schedule().Hour, 7);
  EXPECT_EQ(window.Schedule().Minute, 45);

  // Switching off asks nothing.
  const std::size_t dialogsShown = dialogs.shown.size();
  toggle->click();
  EXPECT_FALSE(menuItem->isChecked());
  EXPECT_EQ(dialogs.shown.size(), dialogsShown);
}

TEST_F(AutomaticTest, InternetModeScansTheDownloadFolderThatChanged) {
  // The quiet folder never changes, so only a change in the downloads folder may lead to a scan.
  const std::string quiet = folder.MakeFolder("quiet");
  const std::string downloads = folder.MakeFolder("downloads");
  WriteDownloadFolders({quiet, downloads});
  WriteSettings("[Internet]\r\nActive=1\r\n");
  TMain& window = Window();
  ASSERT_EQ(window.WatchCount(), 2);  // switched on by the first showing

  // A tick with no change in either folder must post nothing.
  Tick(window);
  EXPECT_EQ(window.Runs().ScanRequestCount(), 0u);

  folder.Write("downloads/eicar.com", EicarText());
  Tick(window);
  EXPECT_EQ(window.Runs().ScanRequestCount(), 1u);
  // The header names only the downloads folder, so the scan covered just the folder that changed.
  EXPECT_TRUE(Reports(Text(msg::kReportChecking) + " " + downloads));
  EXPECT_TRUE(Reports(InfectedLine(downloads + "eicar.com")));

  // The menu item switches internet mode off. This releases the toolbar toggle and drops every
  // watch.
  Find<QAction>("ModalitInternet1")->trigger();
  EXPECT_FALSE(Find<QToolButton>("SpeedButton7")->isChecked());
  EXPECT_EQ(window.WatchCount(), 0);
}

TEST_F(AutomaticTest, SwitchingInternetModeDuringAScanLeavesTheTimerToTheScan) {
  const std::string sample = folder.MakeFolder("sample");
  // The three harmless files give the scan something to walk, so the DuringScan callback gets a
  // chance to run while the scan is under way.
  for (const char* name : {"a.com", "b.com", "c.com"}) folder.Write(std::string("sample/") + name, "plain");
  WriteResourceList({sample});
  // The settings do not turn internet mode on, so the trigger during the scan switches it on, with
  // one watch for the one download folder.
  WriteDownloadFolders({folder.MakeFolder("downloads")});
  TMain& window = Window();
  auto* timer = Find<QTimer>("Timer1");

  bool switched = false;
  // This starts out true, so the check below fails if the callback never stored the timer's real
  // state.
  bool timerActive = true;
  DuringScan([&] {
    Find<QAction>("ModalitInternet1")->trigger();
    switched = true;
    timerActive = timer->isActive();
  });
  Find<QPushButton>("SpeedButton1")->click();

  ASSERT_TRUE(switched);
  // The timer is stopped while the scan runs, and switching internet mode on must not start it
  // early.
  EXPECT_FALSE(timerActive);
  EXPECT_EQ(window.WatchCount(), 1);
  EXPECT_TRUE(timer->isActive());  // the scan's end starts it again
}

TEST_F(AutomaticTest, EditingTheDownloadListRestartsTheWatches) {
  const std::string first = folder.MakeFolder("first");
  const std::string second = folder.MakeFolder("second");
  const std::string added = folder.MakeFolder("added");
  WriteDownloadFolders({first, second});
  WriteSettings("[Internet]\r\nActive=1\r\n");
  TMain& window = Window();
  auto* list = Find<QListWidget>("imgLBox3");
  ASSERT_EQ(window.WatchCount(), 2);

  // The folder list dialog is driven as a user would drive it: its tree is moved to the new
  // folder, and BitBtn2Click adds that folder. The dialog's own result is passed back.
  dialogs.On("FolderList", [&added](QDialog& dialog) {
    auto& folderList = static_cast<TFolderList&>(dialog);
    folderList.DirectoryListBox1()->setDirectory(QString::fromStdString(added));
    folderList.BitBtn2Click();
    return folderList.result();
  });
  Find<QPushButton>("BitBtn1")->click();
  ASSERT_EQ(list->count(), 3);
  // Adding a folder rebuilds the watches from the whole list, one for each entry.
  EXPECT_EQ(window.WatchCount(), 3);

  // Removing the first folder moves the others up: a change in the second
  // folder must scan the second folder, now entry 0.
  list->item(0)->setSelected(true);
  Find<QPushButton>("BitBtn2")->click();
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(window.WatchCount(), 2);
  folder.Write("second/eicar.com", EicarText());
  // A tick after a write in the second folder can scan the right folder only if the watches were
  // rebuilt with the new entry numbers.
  Tick(window);
  EXPECT_TRUE(Reports(Text(msg::kReportChecking) + " " + second));
}

TEST_F(AutomaticTest, AScheduledScansFindingsReachTheLogWhenTheWindowCloses) {
  const std::string sample = folder.MakeFolder("sample");
  folder.Write("sample/eicar.com", EicarText());
  WriteResourceList({sample});
  TMain& window = Window();
  // The request is delivered at once, so the scan finishes and its findings are in the report
  // before the window closes.
  PostScanRequest(window, -1, ScanRequestList::Resources);
  QCoreApplication::sendPostedEvents(&window, ScanRequestEvent::kType);
  ASSERT_TRUE(Reports(InfectedLine(sample + "eicar.com")));
  const std::vector<std::string> report = ReportLines();

  ASSERT_TRUE(window.close());
  // The log written on close holds exactly the lines the report showed, in the same order.
  EXPECT_EQ(ReadLogLines(folder / "config/karvelon/report.log").Lines, report);
}

TEST_F(AutomaticTest, AfterAScheduledScanTheEnlargedReportShowsThatScan) {
  const std::string manual = folder.MakeFolder("manual");
  const std::string scheduled = folder.MakeFolder("scheduled");
  // Enough findings in each that a run's report fills the view.
  for (int i = 0; i < 60; ++i) {
    folder.Write("manual/m" + std::to_string(i) + ".com", EicarText());
    folder.Write("scheduled/s" + std::to_string(i) + ".com", EicarText());
  }
  WriteResourceList({manual, scheduled});
  dialogs.On("Question", [](QDialog&) { return int(QMessageBox::Ok); });
  TMain& window = Window();
  // The manual scan is started by calling the slot directly with no sender.
  window.SpeedButton1Click(nullptr);
  // The manual scan leaves an enlarged report open. The test keeps its pointer to show that the
  // later scan reuses this same window.
  TForm4* enlarged = window.EnlargedReport();
  ASSERT_NE(enlarged, nullptr);
  // The manual scan's line count is also the row where the next scan's header will appear.
  const std::size_t manualLines = window.Report().size();

  PostScanRequest(window, 1, ScanRequestList::Resources);
  QCoreApplication::sendPostedEvents(&window, ScanRequestEvent::kType);
  // The same pointer means the scheduled scan made no second enlarged report.
  ASSERT_EQ(window.EnlargedReport(), enlarged);
  TimgLBox* box = enlarged->ReportBox();
  // The box lists every report line from both scans, not just the latest scan's lines.
  ASSERT_EQ(box->count(), int(window.Report().size()));
  // The scheduled scan's header is the first line in view.
  EXPECT_EQ(box->indexAt(QPoint(1, 1)).row(), int(manualLines));
  enlarged->close();
}

}  // namespace
}  // namespace kv::test
