// Scans started from the main window: the report of a command run over real
// files, Stop and closing during a run, one entry by double click, the grand
// totals of command and request runs, and the window's state during a run.

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>
#include <string>

#include "catalogue/message_numbers.h"
#include "ui/mainwindow/scan_event_pump.h"
#include "ui/mainwindow/status_panel.h"
#include "controls/imagelistbox/timg_lbox.h"
#include "tests/window/window_test_support.h"
#include "tests/zip/writer/zip_writer.h"

namespace kv::test {
namespace {

constexpr const char* kEicarName = "EICAR test file";

class ScanRunTest : public WindowTest {
 protected:
  void StartCommandRun() { Find<QPushButton>("SpeedButton1")->click(); }

  // The resource titles (every entry is an absolute path).
  std::vector<std::string> TitleLines() {
    std::vector<std::string> titles;
    for (const std::string& line : ReportLines())
      if (line.rfind(Text(msg::kReportChecking) + " /", 0) == 0) titles.push_back(line);
    return titles;
  }

  bool HasGrandTotals() {
    const std::vector<std::string> lines = ReportLines();
    return std::find(lines.begin(), lines.end(), Text(msg::kTotalsTitle)) != lines.end();
  }

  // Folders with nothing in them, as resource entries.
  std::vector<std::string> EmptyFolders(int count) {
    std::vector<std::string> entries;
    for (int i = 1; i <= count; ++i) entries.push_back(folder.MakeFolder("entry" + std::to_string(i)));
    return entries;
  }
};

TEST_F(ScanRunTest, CommandRunReportsTheTestFileAndTheArchiveHoldingIt) {
  const std::string sample = folder.MakeFolder("sample");
  folder.Write("sample/eicar.com", EicarText());
  const Bytes zip = ZipWriter().AddDeflated("eicar.com", ToBytes(EicarText())).Build();
  folder.Write("sample/eicar.zip", std::string_view(reinterpret_cast<const char*>(zip.data()), zip.size()));
  folder.Write("sample/notes.txt", "nothing to see here");
  WriteResourceList({sample});
  dialogs.On("Question", [](QDialog&) { return int(QMessageBox::Ok); });
  TMain& window = Window();

  StartCommandRun();

  const std::vector<std::string> lines = ReportLines();
  ASSERT_EQ(lines.size(), 6u + 3u + 3u + 6u);
  EXPECT_EQ(lines[3].rfind(Text(msg::kReportCheckTime) + " ", 0), 0u) << lines[3];
  EXPECT_EQ(lines[4], "");
  EXPECT_EQ(lines[7], Text(msg::kReportChecking) + " " + sample);
  // The findings come in the file system's order; the member follows its archive.
  const std::vector<std::string> findings(lines.begin() + 9, lines.begin() + 12);
  const std::string infected = " " + Text(msg::kStatusInfected) + " " + kEicarName;
  EXPECT_NE(std::find(findings.begin(), findings.end(), sample + "eicar.com" + infected), findings.end());
  const auto archive =
      std::find(findings.begin(), findings.end(), sample + "eicar.zip " + Text(msg::kStatusInfectedArchive));
  ASSERT_NE(archive, findings.end());
  ASSERT_NE(archive + 1, findings.end());
  EXPECT_EQ(*(archive + 1), "eicar.com" + infected);
  const std::vector<std::string> summary(lines.end() - 6, lines.end());
  EXPECT_EQ(summary, (std::vector<std::string>{"", Text(msg::kSummaryFilesSeen) + " 3",
                                               Text(msg::kSummaryFilesScanned) + " 2",
                                               Text(msg::kSummaryArchivesOpened) + " 1",
                                               Text(msg::kSummaryInfectedFound) + " 2", ""}));

  // Pictures: the header strip on the six header lines, the infected summary
  // strip on the first three count lines.
  const ReportList& report = window.Report();
  for (int frame = 0; frame < 6; ++frame) {
    const ReportEntry& line = *report.at(std::size_t(frame));
    ASSERT_TRUE(line.Picture) << frame;
    EXPECT_EQ(line.Picture->Strip, ReportStrip::HeaderStrip);
    EXPECT_EQ(line.Picture->Frame, frame);
  }
  for (int frame = 0; frame < 3; ++frame) {
    const ReportEntry& line = *report.at(report.size() - 5 + std::size_t(frame));
    ASSERT_TRUE(line.Picture) << frame;
    EXPECT_EQ(line.Picture->Strip, ReportStrip::SummaryStripInfected);
    EXPECT_EQ(line.Picture->Frame, frame);
  }
  EXPECT_FALSE(report.at(report.size() - 2)->Picture);
  EXPECT_EQ(Find<TimgLBox>("Memo1")->count(), int(report.size()));

  // Saving is on at a first start: the log holds the same lines.
  std::string expectedLog;
  for (const std::string& line : lines) expectedLog += line + "\r\n";
  EXPECT_EQ(folder.Read("config/karvelon/report.log"), expectedLog);

  // The question was asked, and OK opened the enlarged report.
  EXPECT_EQ(std::count(dialogs.shown.begin(), dialogs.shown.end(), "Question"), 1);
  ASSERT_NE(window.EnlargedReport(), nullptr);
  EXPECT_FALSE(Find<QAction>("Allargafinestra1")->isEnabled());
  EXPECT_EQ(window.TrayIcon()->toolTip(), QString::fromStdString(Text(msg::kTipFindings)) + "2");

  // A second run with findings raises the open report instead of opening another.
  StartCommandRun();
  EXPECT_EQ(window.findChildren<TForm4*>().size(), 1);
}

// What the scan did not scan is a line of the window's report, in the
// window's language, and of its log.
TEST_F(ScanRunTest, TheReportNamesAMemberThatWasNotScanned) {
  const std::string sample = folder.MakeFolder("sample");
  ZipMemberSpec deflate64;  // a method nothing here decodes
  deflate64.Name = "a.com";
  deflate64.Data = ToBytes("whatever");
  deflate64.Method = 9;
  const Bytes zip = ZipWriter().Add(deflate64).Build();
  folder.Write("sample/odd.zip", std::string_view(reinterpret_cast<const char*>(zip.data()), zip.size()));
  WriteResourceList({sample});
  Window();

  StartCommandRun();

  const std::string named = sample + "odd.zip-->a.com " + Text(msg::kNotScannedUnsupportedMethod) + " (9)";
  const std::vector<std::string> lines = ReportLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), named), lines.end());
  EXPECT_NE(folder.Read("config/karvelon/report.log").find(named + "\r\n"), std::string::npos);
}

TEST_F(ScanRunTest, DuringARunTheStartCommandsTheTimerAndTheUpdatePageWait) {
  const std::string sample = folder.MakeFolder("sample");
  folder.Write("sample/a.com", "plain");
  WriteResourceList({sample});
  TMain& window = Window();
  auto* timer1 = window.findChild<QTimer*>("Timer1");
  ASSERT_TRUE(timer1->isActive());

  struct Seen {
    bool timer, connect, start, stopCommand, trayStart, running;
    QString stopCaption;
  } seen{};
  DuringScan([&] {
    window.UpdateTrayMenu();
    seen = {timer1->isActive(),
            Find<QPushButton>("ConnectBTN")->isEnabled(),
            Find<QPushButton>("SpeedButton1")->isEnabled(),
            Find<QAction>("StopScansione1")->isEnabled(),
            Find<QAction>("AvviaScansione2")->isEnabled(),
            window.Options().ScanRunning,
            Find<QPushButton>("SpeedButton2")->text()};
  });
  StartCommandRun();

  EXPECT_TRUE(seen.running);
  EXPECT_FALSE(seen.timer);
  EXPECT_FALSE(seen.connect);
  EXPECT_FALSE(seen.start);
  EXPECT_TRUE(seen.stopCommand);
  EXPECT_FALSE(seen.trayStart);
  EXPECT_EQ(seen.stopCaption, "Stop");

  window.UpdateTrayMenu();
  EXPECT_TRUE(timer1->isActive());
  EXPECT_TRUE(Find<QPushButton>("ConnectBTN")->isEnabled());
  EXPECT_TRUE(Find<QPushButton>("SpeedButton1")->isEnabled());
  EXPECT_FALSE(Find<QAction>("StopScansione1")->isEnabled());
  EXPECT_TRUE(Find<QAction>("AvviaScansione2")->isEnabled());
  EXPECT_EQ(Find<QPushButton>("SpeedButton2")->text().toStdString(), Text(msg::kExitButton));
}

TEST_F(ScanRunTest, StatusTwoDrawsTheProgressOfAnArchiveMember) {
  const std::string sample = folder.MakeFolder("sample");
  const Bytes zip = ZipWriter().AddDeflated("eicar.com", ToBytes(EicarText())).Build();
  folder.Write("sample/eicar.zip", std::string_view(reinterpret_cast<const char*>(zip.data()), zip.size()));
  WriteResourceList({sample});
  Window();
  auto* status2 = Find<StatusPanel>("Status2");

  // The member is one window long: its progress is the whole bar.
  bool progressShown = false;
  QRgb right = 0;
  DuringScan([&] { return status2->ShowsProgress(); },
             [&] {
               progressShown = true;
               const QRect area = status2->contentsRect();
               right = status2->grab().toImage().pixel(area.right() - 1, area.bottom() - 1);
             });
  StartCommandRun();

  EXPECT_TRUE(progressShown);
  EXPECT_EQ(right, qRgb(255, 0, 0));
  // The run ends with the time of the check as the caption.
  EXPECT_FALSE(status2->ShowsProgress());
  EXPECT_FALSE(status2->text().isEmpty());
}

TEST_F(ScanRunTest, StopDuringTheFirstEntryEndsTheRunWithItsCountsSoFar) {
  std::vector<std::string> entries = EmptyFolders(3);
  for (const char* name : {"a.com", "b.com", "c.com"}) folder.Write(std::string("entry1/") + name, "plain");
  WriteResourceList(entries);
  TMain& window = Window();

  // The walk lets the window handle its events before each folder entry:
  // Stop arrives once the first file was scanned.
  auto* status1 = Find<QLabel>("status1");
  DuringScan([&] { return status1->text().startsWith(QString::fromStdString(entries[0])); },
             [&] { Find<QPushButton>("SpeedButton2")->click(); });
  StartCommandRun();

  EXPECT_EQ(TitleLines(), std::vector<std::string>{Text(msg::kReportChecking) + " " + entries[0]});
  const std::vector<std::string> lines = ReportLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), Text(msg::kSummaryFilesSeen) + " 1"), lines.end());
  EXPECT_TRUE(HasGrandTotals());
  EXPECT_TRUE(window.isVisible());
}

// Counts the paints of one widget that happen while a scan runs and show a
// name inside `folder`.
class RunPaints : public QObject {
 public:
  RunPaints(QLabel* label, TMain& window, std::string folder)
      : label_(label), window_(window), folder_(QString::fromStdString(folder)) {
    label_->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == label_ && event->type() == QEvent::Paint && window_.Options().ScanRunning &&
        label_->text().startsWith(folder_)) {
      ++count;
    }
    return false;
  }
  int count = 0;

 private:
  QLabel* label_;
  TMain& window_;
  QString folder_;
};

TEST_F(ScanRunTest, TheStatusLineIsRepaintedWhileAFolderIsScanned) {
  // Enough files that the run's event pump gets to several full rounds,
  // however fast the machine: one every ScanEventPump::kEveryCalls calls.
  const std::string many = folder.MakeFolder("many");
  for (int i = 0; i < 2 * ScanEventPump::kEveryCalls + 100; ++i) {
    folder.Write("many/file" + std::to_string(i) + ".com", "plain");
  }
  WriteResourceList({many});
  TMain& window = Window();
  RunPaints paints(Find<QLabel>("status1"), window, many);

  StartCommandRun();

  EXPECT_GE(paints.count, 2);
}

TEST_F(ScanRunTest, StopInALargeFolderEndsTheRunAtTheNextEntry) {
  const std::string many = folder.MakeFolder("many");
  for (int i = 0; i < 600; ++i) folder.Write("many/file" + std::to_string(i) + ".com", "plain");
  WriteResourceList({many});
  Window();

  // Stop arrives once the status line has shown a tenth of the folder (the
  // window may handle its events more than once per file when it scans on
  // several threads).
  auto* status1 = Find<QLabel>("status1");
  std::set<QString> shown;
  DuringScan(
      [&] {
        if (status1->text().startsWith(QString::fromStdString(many + "file"))) shown.insert(status1->text());
        return shown.size() == 60;
      },
      [&] { Find<QPushButton>("SpeedButton2")->click(); });
  StartCommandRun();

  const std::vector<std::string> lines = ReportLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), Text(msg::kSummaryFilesSeen) + " 60"), lines.end());
}

TEST_F(ScanRunTest, ClosingDuringARunOnlyStopsIt) {
  std::vector<std::string> entries = EmptyFolders(2);
  for (const char* name : {"a.com", "b.com"}) folder.Write(std::string("entry1/") + name, "plain");
  WriteResourceList(entries);
  TMain& window = Window();

  bool closedDuringRun = true;
  DuringScan([&] { closedDuringRun = window.close(); });
  StartCommandRun();

  EXPECT_FALSE(closedDuringRun);
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(TitleLines().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(folder.SettingsFile()));

  // Once the run is over, closing ends the program and writes the settings.
  EXPECT_TRUE(window.close());
  EXPECT_TRUE(std::filesystem::exists(folder.SettingsFile()));
}

TEST_F(ScanRunTest, ADoubleClickScansOnlyTheFocusedEntry) {
  std::vector<std::string> entries = EmptyFolders(3);
  WriteResourceList(entries);
  Window();
  auto* list = Find<TimgLBox>("imgLBox2");
  const QRect third = list->visualItemRect(list->item(2));

  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, third.center());
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, third.center());

  EXPECT_EQ(TitleLines(), std::vector<std::string>{Text(msg::kReportChecking) + " " + entries[2]});
  EXPECT_TRUE(HasGrandTotals());
}

struct TotalsCase {
  bool request;
  int entries;
  bool totals;
};

void PrintTo(const TotalsCase& c, std::ostream* out) {
  *out << (c.request ? "request" : "command") << " run over " << c.entries << " entries";
}

class GrandTotalsTest : public ScanRunTest, public testing::WithParamInterface<TotalsCase> {};

TEST_P(GrandTotalsTest, FollowTheNumberOfEntries) {
  const TotalsCase& c = GetParam();
  const std::vector<std::string> entries = EmptyFolders(c.entries);
  WriteResourceList(entries);
  TMain& window = Window();

  if (c.request) {
    PostScanRequest(window, -1, ScanRequestList::Resources);
    QCoreApplication::sendPostedEvents(&window, ScanRequestEvent::kType);
    EXPECT_EQ(ReportLines()[4], Text(msg::kSchedulerCaption));
    EXPECT_EQ(window.Runs().ScanRequestCount(), 1u);
  } else {
    StartCommandRun();
  }
  EXPECT_EQ(TitleLines().size(), std::size_t(c.entries));
  EXPECT_EQ(HasGrandTotals(), c.totals);
}

INSTANTIATE_TEST_SUITE_P(Runs, GrandTotalsTest,
                         // A scheduled run over several entries closes with the
                         // totals, as a command run does.
                         testing::Values(TotalsCase{false, 1, false}, TotalsCase{false, 2, true},
                                         TotalsCase{true, 1, false}, TotalsCase{true, 2, true},
                                         TotalsCase{true, 3, true}),
                         [](const testing::TestParamInfo<TotalsCase>& info) {
                           return std::string(info.param.request ? "Request" : "Command") + "RunOver" +
                                  std::to_string(info.param.entries) + "Entries";
                         });

TEST_F(ScanRunTest, ARequestScansTheDownloadFolderItNames) {
  const std::string downloads = folder.MakeFolder("downloads");
  folder.Write("downloads/eicar.com", EicarText());
  WriteResourceList(EmptyFolders(1));
  folder.Write("program/auto.cfg", folder.MakeFolder("other") + "\r\n" + downloads + "\r\n");
  dialogs.On("Question", [](QDialog&) { return int(QMessageBox::Ok); });
  TMain& window = Window();
  window.NascondiPannello1Click();

  PostScanRequest(window, 1, ScanRequestList::DownloadFolders);
  QCoreApplication::sendPostedEvents(&window, ScanRequestEvent::kType);

  EXPECT_EQ(TitleLines(), std::vector<std::string>{Text(msg::kReportChecking) + " " + downloads});
  // A finding brings the window back before the enlarged report opens.
  EXPECT_TRUE(window.isVisible());
  EXPECT_NE(window.EnlargedReport(), nullptr);
}

}  // namespace
}  // namespace kv::test
