/*
 * Exercises ScanRuns through a host that records each window-side call and a scan callback with
 * fixed counters. Message renders each message number as "M<n>", so expected report lines can be
 * written out in full. Command runs and request runs are checked for report shape, the order of
 * host calls on findings, and when report lines reach the log file. A request run leaves its lines
 * pending; a later run or LogPending appends them from the point PendingFrom gives.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "session/scanrun/scan_runs.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// Records the window-side steps and answers the question with OK.
class RecordingHost : public ScanRunHost {
 public:
  // A fixed caption lets the header line be compared exactly, as "M188 12.00.00 - 01/01/2026".
  std::string ClockCaption() override { return "12.00.00 - 01/01/2026"; }
  void SetTimerRunning(bool running) override { events.push_back(running ? "timer on" : "timer off"); }
  void SetConnectEnabled(bool on) override { events.push_back(on ? "connect on" : "connect off"); }
  // Always answering yes lets the tests see the steps that follow the answer, such as show and
  // enlarge.
  bool AskToOpenReport() override {
    events.push_back("ask");
    return true;
  }
  void ShowMainWindow() override { events.push_back("show"); }
  // The first line is kept so a test can check where the enlarged report of each run starts.
  void OpenOrRaiseEnlargedReport(std::size_t runFirstLine) override {
    events.push_back("enlarge");
    enlargedFrom.push_back(runFirstLine);
  }
  void ShowError(const std::string&) override { events.push_back("error"); }
  void LogNotWritten(const WriteStatus& failure) override { events.push_back("log not written: " + failure.Message()); }
  void RequestRunFoundViruses(std::uint32_t infected, const std::string& firstInfected) override {
    events.push_back("found " + std::to_string(infected) + " " + firstInfected);
  }
  std::vector<std::string> events;
  std::vector<std::size_t> enlargedFrom;
};

std::string Message(int number) { return "M" + std::to_string(number); }

class ScanRunsTest : public ::testing::Test {
 protected:
  // runs_ is declared after options_, report_, words_ and host_, so all of them are built before
  // being passed to ScanRuns; the scan callback goes back into this fixture's Scan.
  ScanRunsTest()
      : runs_(options_, report_, words_, Message,
              [this](const std::string& entry) { return Scan(entry); }, host_) {}

  // Every entry reports 10 seen, 4 scanned and 1 archive opened, plus 2 infected when its path
  // contains "bad". With stopDuringScan_ set, the first scan also raises StopRequested.
  ScanCounters Scan(const std::string& entry) {
    scanned_.push_back(entry);
    if (stopDuringScan_) options_.StopRequested = true;
    ScanCounters c;
    c.FilesSeen = 10;
    c.FilesScanned = 4;
    c.ArchivesOpened = 1;
    c.InfectedFound = entry.find("bad") != std::string::npos ? 2 : 0;
    // As the driver leaves an entry whose database would not load.
    if (entry.find("nodb") != std::string::npos) {
      report_.AddReportEntry(entry, "no database", ReportFlags::rfNotScanned | ReportFlags::EngineColumn);
      // Only the flag is returned, with every count at zero, after the error line is added, so the
      // totals leave this entry out.
      return ScanCounters{.DatabaseNotLoaded = true};
    }
    // A finding as the file scanner reports it: a member line before the
    // archive's own would not be a file of its own.
    if (c.InfectedFound > 0) {
      // The archive line is the first whole-file finding, which is why the found events name
      // <entry>x.zip rather than the member.
      report_.AddReportEntry("member.com", "Eicar", ReportFlags::rfInfectedMember | ReportFlags::EngineColumn);
      report_.AddReportEntry(entry + "x.zip", "", ReportFlags::rfInfectedArchive | ReportFlags::EngineColumn);
      report_.AddReportEntry(entry + "y.com", "Eicar", ReportFlags::rfInfectedFile | ReportFlags::EngineColumn);
    }
    return c;
  }

  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    // Each report line is rendered with the status words, giving the strings that the expectations
    // compare.
    for (std::size_t i = 0; i < report_.size(); ++i) lines.push_back(LogLineText(*report_.at(i), words_));
    return lines;
  }

  // The report without its six header lines, for comparing run shapes.
  std::vector<std::string> Body() const {
    auto lines = Lines();
    lines.erase(lines.begin(), lines.begin() + 6);
    return lines;
  }

  // One scanned entry takes nine lines: a blank, the title, two blanks, the four counts (10, 4 and
  // 1 from Scan, then the infected number) and a closing blank.
  static std::vector<std::string> EntryLines(const std::string& entry, int infected) {
    return {"", "M189 " + entry, "", "", "M191 10", "M192 4", "M193 1", "M194 " + std::to_string(infected), ""};
  }

  ScanOptions options_;
  ReportList report_;
  StatusWords words_{"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"};
  RecordingHost host_;
  ScanRuns runs_;
  std::vector<std::string> scanned_;
  bool stopDuringScan_ = false;
};

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Totals after two clean entries: each count is doubled from one entry (20, 8, 2), then a count of
// 0 and a blank.
const std::vector<std::string> kTotals2 = {"M195", "M191 20", "M192 8", "M193 2", "M209 0", ""};

TEST_F(ScanRunsTest, CommandRunHeaderAndShapes) {
  // No focus index means every entry is scanned.
  runs_.CommandRun({"/a/", "/b/"}, std::nullopt, {});
  const auto lines = Lines();
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[3], "M188 12.00.00 - 01/01/2026");
  EXPECT_EQ(lines[4], "");
  EXPECT_EQ(Body(), Join({EntryLines("/a/", 0), EntryLines("/b/", 0), kTotals2}));
  ASSERT_TRUE(report_.at(0)->Picture.has_value());
  // The header's first line has a picture, and its sixth line (index 5) shows frame 5.
  EXPECT_EQ(report_.at(5)->Picture->Frame, 5);
  // Summary pictures: frames 0-2 on the first three counts, none on the fourth.
  EXPECT_EQ(report_.at(6 + 4)->Picture->Strip, ReportStrip::SummaryStripClean);
  EXPECT_EQ(report_.at(6 + 6)->Picture->Frame, 2);
  EXPECT_FALSE(report_.at(6 + 7)->Picture.has_value());
}

TEST_F(ScanRunsTest, CommandRunOverOneEntryHasNoTotals) {
  // With a single entry, the totals block is left out entirely.
  runs_.CommandRun({"/a/"}, std::nullopt, {});
  EXPECT_EQ(Body(), EntryLines("/a/", 0));
}

TEST_F(ScanRunsTest, DoubleClickScansTheFocusedEntryAndStillWritesTotals) {
  // Focus index 2 picks only "/c/", yet a totals block still follows, equal to that one entry's
  // counts.
  runs_.CommandRun({"/a/", "/b/", "/c/"}, 2, {});
  EXPECT_EQ(scanned_, (std::vector<std::string>{"/c/"}));
  EXPECT_EQ(Body(), Join({EntryLines("/c/", 0), {"M195", "M191 10", "M192 4", "M193 1", "M209 0", ""}}));
}

// An entry that was not scanned at all has its error line, never a summary of
// zeros that would read as a clean entry; the totals count what was scanned.
TEST_F(ScanRunsTest, AnEntryWhoseDatabaseDidNotLoadHasNoSummary) {
  // The nodb entry gets a blank, its title, a blank and the scan's own error line, but no counts;
  // the totals equal /a/'s alone.
  runs_.CommandRun({"/a/", "/nodb/"}, std::nullopt, {});
  EXPECT_EQ(Body(), Join({EntryLines("/a/", 0), {"", "M189 /nodb/", "", "/nodb/ no database"},
                          {"M195", "M191 10", "M192 4", "M193 1", "M209 0", ""}}));
}

TEST_F(ScanRunsTest, EmptyListLines) {
  // An empty command run writes a blank and message 659 after the header. An empty request run
  // ends with message 211.
  runs_.CommandRun({}, std::nullopt, {});
  EXPECT_EQ(Body(), (std::vector<std::string>{"", "M659"}));
  runs_.RequestRun({}, -1, {});
  EXPECT_EQ(Lines().back(), "M211");
}

TEST_F(ScanRunsTest, StopDuringTheFirstOfThree) {
  // Scan raises StopRequested during "/a/", so "/b/" and "/c/" are never scanned, yet totals are
  // written for the entry that was.
  stopDuringScan_ = true;
  runs_.CommandRun({"/a/", "/b/", "/c/"}, std::nullopt, {});
  EXPECT_EQ(Body(), Join({EntryLines("/a/", 0), {"M195", "M191 10", "M192 4", "M193 1", "M209 0", ""}}));
}

TEST_F(ScanRunsTest, FindingsAskAndInfectedSummaryStrip) {
  runs_.CommandRun({"/bad/"}, std::nullopt, {});
  // Header, the entry's title lines, its three findings, then the summary.
  EXPECT_EQ(report_.at(6 + 3 + 4)->Picture->Strip, ReportStrip::SummaryStripInfected);
  // A command run turns connect and the timer off for the scan and asks once about the findings.
  // On yes it enlarges the report, then turns both back on in reverse order.
  EXPECT_EQ(host_.events, (std::vector<std::string>{"connect off", "timer off", "ask", "enlarge", "timer on",
                                                    "connect on"}));
}

TEST_F(ScanRunsTest, RequestRunShapes) {
  // The schedule's run over several entries closes with the totals, as a
  // command run does; a download folder's run over one entry has none.
  runs_.RequestRun({"/a", "/b"}, -1, {});
  // A request run has message 148 where a command run has a blank line.
  EXPECT_EQ(Lines()[4], "M148");
  EXPECT_EQ(Body(), Join({EntryLines("/a/", 0), EntryLines("/b/", 0), kTotals2}));

  report_.ClearReport();
  runs_.RequestRun({"/a", "/b", "/c"}, -1, {});
  // Three entries end with the six totals lines, the last of them blank.
  EXPECT_EQ(Lines().back(), "");
  EXPECT_EQ(Lines()[Lines().size() - 6], "M195");

  report_.ClearReport();
  // Index 1 scans only "/b/" and, unlike a command run's focus, writes no totals.
  runs_.RequestRun({"/a", "/b", "/c"}, 1, {});
  EXPECT_EQ(Body(), EntryLines("/b/", 0));
}

TEST_F(ScanRunsTest, RequestFindingShowsTheWindowBeforeTheEnlargedReport) {
  // Unlike a command run, a request run leaves connect alone. It sends the count and the first
  // infected file before asking, and shows the main window before enlarging.
  runs_.RequestRun({"/bad"}, -1, {});
  EXPECT_EQ(host_.events, (std::vector<std::string>{"timer off", "found 2 /bad/x.zip", "ask", "show", "enlarge",
                                                    "timer on"}));
}

TEST_F(ScanRunsTest, RequestFindingsNameTheFirstInfectedFileOfTheirOwnRun) {
  // The report of request runs accumulates: the second run's first finding
  // is its own, not the first run's.
  runs_.RequestRun({"/bad1"}, -1, {});
  // Counts are per run: 2 for one bad entry, 4 for two. A clean run and a command run send no
  // found event at all.
  runs_.RequestRun({"/a", "/bad2", "/bad3"}, -1, {});
  runs_.RequestRun({"/a"}, -1, {});
  runs_.CommandRun({"/bad4"}, std::nullopt, {});
  std::vector<std::string> found;
  for (const std::string& event : host_.events)
    if (event.rfind("found", 0) == 0) found.push_back(event);
  EXPECT_EQ(found, (std::vector<std::string>{"found 2 /bad1/x.zip", "found 4 /bad2/x.zip"}));
}

TEST_F(ScanRunsTest, ANamedPathsRunIsTheUsersOwn) {
  // Paths named at start: no schedule in the header, no desktop notice of
  // the findings, and its lines reach the log at its end, after an
  // unattended run's that waited there.
  const fs::path log = fs::temp_directory_path() / ("kvrun-" + std::to_string(::getpid()) + "-named.log");
  fs::remove(log);
  ScanRunSettings settings;
  settings.SaveReport = true;
  settings.LogFileName = log.string();
  // A plain request run with saving on leaves its lines pending instead of writing the log.
  runs_.RequestRun({"/a"}, -1, settings);
  EXPECT_FALSE(fs::exists(log));
  host_.events.clear();
  const std::size_t before = report_.size();
  const fs::path bad = fs::temp_directory_path() / ("kvrun-" + std::to_string(::getpid()) + "-bad");
  fs::create_directory(bad);
  scanned_.clear();
  // The folder's name contains "bad", so Scan reports findings for it, and "/" exists too, so both
  // paths are scanned.
  runs_.RequestRun({bad.string(), "/"}, -1, settings, ScanRuns::RequestOrigin::NamedPaths);
  fs::remove(bad);
  EXPECT_EQ(scanned_.size(), 2u);
  // Where a schedule's run has message 148, a named-paths run has a blank line.
  EXPECT_EQ(Lines()[before + 4], "");
  EXPECT_EQ(host_.events, (std::vector<std::string>{"timer off", "ask", "show", "enlarge", "timer on"}));
  // The log then holds the whole report, the earlier pending run included, and nothing is left
  // pending.
  EXPECT_EQ(ReadLogLines(log.string()).Lines.size(), report_.size());
  EXPECT_FALSE(runs_.PendingFrom().has_value());
  fs::remove(log);
}

TEST_F(ScanRunsTest, OnlyANamedPathThatIsNotThereIsNamedInsteadOfScanned) {
  const std::string gone = "/nowhere-" + std::to_string(::getpid()) + "/gone.com";
  // The missing path gets its title and a line of message 770 in place of any scan.
  runs_.RequestRun({gone}, -1, {}, ScanRuns::RequestOrigin::NamedPaths);
  EXPECT_TRUE(scanned_.empty());
  EXPECT_EQ(Body(), (std::vector<std::string>{"", "M189 " + gone, "", gone + " M770", ""}));

  // A list's entry that is not there (a drive not plugged in) goes to the scan as ever.
  report_.ClearReport();
  runs_.RequestRun({gone}, -1, {});
  // The same missing path, coming from a list, is scanned as a folder with the slash added.
  EXPECT_EQ(scanned_, std::vector<std::string>{gone + "/"});
}

TEST_F(ScanRunsTest, RequestEntryNamingAFileIsScannedAsAFile) {
  const fs::path file = fs::temp_directory_path() / ("kvrun-" + std::to_string(::getpid()) + ".com");
  std::ofstream(file) << "x";
  // An existing file keeps its path as given, without a folder slash.
  runs_.RequestRun({file.string()}, -1, {});
  fs::remove(file);
  EXPECT_EQ(scanned_, (std::vector<std::string>{file.string()}));
}

TEST_F(ScanRunsTest, SixthRequestAppendsTheAccumulatedReportThenClears) {
  const fs::path log = fs::temp_directory_path() / ("kvrun-" + std::to_string(::getpid()) + ".log");
  fs::remove(log);
  ScanRunSettings settings;
  settings.SaveReport = true;
  settings.LogFileName = log.string();
  // Each clean request run adds fifteen lines (six header and nine entry lines), and the first
  // five runs leave the log untouched.
  for (int i = 0; i < 5; ++i) runs_.RequestRun({"/a"}, -1, settings);
  EXPECT_FALSE(fs::exists(log));
  const std::size_t fiveRuns = report_.size();
  EXPECT_EQ(fiveRuns, 5 * (6 + 9u));

  runs_.RequestRun({"/a"}, -1, settings);  // sixth: appends all five, then clears
  EXPECT_EQ(ReadLogLines(log.string()).Lines.size(), fiveRuns);
  EXPECT_EQ(report_.size(), 6 + 9u);

  runs_.RequestRun({"/a"}, -1, settings);  // seventh: appends only the sixth
  EXPECT_EQ(ReadLogLines(log.string()).Lines.size(), fiveRuns + 15);
  // The count covers all seven requests, including the ones that wrote the log.
  EXPECT_EQ(runs_.ScanRequestCount(), 7u);
  fs::remove(log);
}

TEST_F(ScanRunsTest, FailingAppendKeepsTheReportAndStopsTheRequest) {
  ScanRunSettings settings;
  settings.SaveReport = true;
  settings.LogFileName = "/nonexistent-folder/report.log";
  for (int i = 0; i < 5; ++i) runs_.RequestRun({"/a"}, -1, settings);
  const std::size_t before = report_.size();
  host_.events.clear();
  // The failed append leaves the report as it was. The run stops right after turning the timer off
  // and reporting the failure, so nothing is scanned and the timer stays off.
  runs_.RequestRun({"/a"}, -1, settings);
  EXPECT_EQ(report_.size(), before);
  EXPECT_EQ(host_.events, (std::vector<std::string>{
                              "timer off", "log not written: /nonexistent-folder/report.log: No such file or directory"}));
}

TEST_F(ScanRunsTest, CommandRunLogThatCannotBeWrittenIsTold) {
  ScanRunSettings settings;
  settings.SaveReport = true;
  settings.LogFileName = "/nonexistent-folder/report.log";
  // A command run that cannot write its log reports the failure exactly once.
  runs_.CommandRun({"/a/"}, std::nullopt, settings);
  EXPECT_EQ(std::count(host_.events.begin(), host_.events.end(),
                       "log not written: /nonexistent-folder/report.log: No such file or directory"),
            1);

  const fs::path log = fs::temp_directory_path() / ("kvrun-" + std::to_string(::getpid()) + "-command.log");
  settings.LogFileName = log.string();
  host_.events.clear();
  runs_.CommandRun({"/a/"}, std::nullopt, settings);
  // With a writable path, the log receives the full report and no failure is reported.
  EXPECT_EQ(ReadLogLines(log.string()).Lines.size(), report_.size());
  for (const std::string& event : host_.events) EXPECT_FALSE(event.starts_with("log not written")) << event;
  fs::remove(log);
}

// A log of the test's own, and the settings that save the report into it.
class PendingLogTest : public ScanRunsTest {
 protected:
  PendingLogTest() {
    // Removing the log first means each test starts without one, whatever an earlier process left
    // behind.
    fs::remove(log_);
    saving_.SaveReport = true;
    saving_.LogFileName = log_.string();
  }
  ~PendingLogTest() override { fs::remove(log_); }
  std::vector<std::string> Log() const { return ReadLogLines(log_.string()).Lines; }

  const fs::path log_ = fs::temp_directory_path() / ("kvrun-" + std::to_string(::getpid()) + "-pending.log");
  ScanRunSettings saving_;
};

TEST_F(PendingLogTest, UnattendedFindingsReachTheLogBeforeACommandRunClearsTheReport) {
  runs_.CommandRun({"/a/"}, std::nullopt, saving_);
  const std::vector<std::string> command = Lines();
  // A command run writes its whole report to the log, replacing the file.
  ASSERT_EQ(Log(), command);
  runs_.RequestRun({"/bad"}, -1, saving_);
  const std::vector<std::string> all = Lines();
  // Only the request run's lines, the ones after the command run's, are pending.
  const std::vector<std::string> request(all.begin() + command.size(), all.end());

  runs_.CommandRun({"/b/"}, std::nullopt, saving_);
  // The request run's lines were appended (not the first command run's
  // again), and the new command run's report follows them.
  EXPECT_EQ(Log(), Join({command, request, Lines()}));

  // Nothing is pending after a command run: the next one replaces the log.
  runs_.CommandRun({"/c/"}, std::nullopt, saving_);
  EXPECT_EQ(Log(), Lines());
}

TEST_F(PendingLogTest, WhatIsPendingGoesInOnceWhenTheWindowCloses) {
  runs_.RequestRun({"/bad"}, -1, saving_);
  runs_.RequestRun({"/a"}, -1, saving_);
  ASSERT_FALSE(fs::exists(log_));
  // LogPending writes what is pending and leaves nothing pending, so the second call below changes
  // nothing.
  ASSERT_TRUE(runs_.LogPending(saving_).Ok());
  EXPECT_EQ(Log(), Lines());
  ASSERT_TRUE(runs_.LogPending(saving_).Ok());
  EXPECT_EQ(Log(), Lines()) << "appended twice";

  // The sixth run appends only what came after: the third to the fifth.
  for (int i = 0; i < 3; ++i) runs_.RequestRun({"/b"}, -1, saving_);
  const std::vector<std::string> logged = Log();
  const std::vector<std::string> all = Lines();
  const std::vector<std::string> lastThree(all.begin() + logged.size(), all.end());
  runs_.RequestRun({"/c"}, -1, saving_);
  EXPECT_EQ(Log(), Join({logged, lastThree}));
}

TEST_F(PendingLogTest, NothingIsWrittenWhileSavingIsOffOrAfterTheReportWasSavedWhole) {
  ScanRunSettings notSaving = saving_;
  notSaving.SaveReport = false;
  runs_.RequestRun({"/bad"}, -1, notSaving);
  // With SaveReport off, LogPending succeeds without creating the log.
  ASSERT_TRUE(runs_.LogPending(notSaving).Ok());
  EXPECT_FALSE(fs::exists(log_));

  runs_.ReportLogged();  // the user switched saving on: the whole report was written
  // After ReportLogged nothing is pending, so no file appears even with saving on.
  ASSERT_TRUE(runs_.LogPending(saving_).Ok());
  EXPECT_FALSE(fs::exists(log_));
}

TEST_F(PendingLogTest, ALogThatCannotTakeThePendingFindingsKeepsThemInTheReport) {
  ScanRunSettings broken = saving_;
  broken.LogFileName = "/nonexistent-folder/report.log";
  runs_.RequestRun({"/bad"}, -1, broken);
  const std::vector<std::string> before = Lines();
  host_.events.clear();
  // The command run still returns true, but it stops before scanning: the report is unchanged, and
  // only the log failure is told.
  EXPECT_TRUE(runs_.CommandRun({"/a/"}, std::nullopt, broken));
  EXPECT_EQ(Lines(), before);
  EXPECT_EQ(host_.events,
            (std::vector<std::string>{"log not written: /nonexistent-folder/report.log: No such file or directory"}));
  EXPECT_EQ(runs_.PendingFrom(), std::optional<std::size_t>(0));
  EXPECT_FALSE(runs_.LogPending(broken).Ok());
}

TEST_F(ScanRunsTest, TheEnlargedReportIsShownFromTheRunThatAsked) {
  runs_.CommandRun({"/bad1/"}, std::nullopt, {});
  const std::size_t commandLines = report_.size();
  runs_.RequestRun({"/bad2"}, -1, {});
  EXPECT_EQ(host_.enlargedFrom, (std::vector<std::size_t>{0, commandLines}));
}

TEST_F(ScanRunsTest, RunningScanRefusesANewRun) {
  // With a scan already marked running, both kinds of run return false and never call Scan.
  options_.ScanRunning = true;
  EXPECT_FALSE(runs_.CommandRun({"/a/"}, std::nullopt, {}));
  EXPECT_FALSE(runs_.RequestRun({"/a/"}, -1, {}));
  EXPECT_TRUE(scanned_.empty());
}

TEST_F(ScanRunsTest, OptionsOfEachRunKind) {
  ScanRunSettings settings;
  settings.CheckSubfolders = false;
  settings.CheckArchives = false;
  settings.AllFiles = true;
  // A command run takes the subfolder, archive and all-files choices from the settings, turns the
  // filter on and uses kCommandRunPatterns.
  runs_.CommandRun({"/a/"}, std::nullopt, settings);
  EXPECT_FALSE(options_.CheckSubfolders);
  EXPECT_FALSE(options_.CheckArchives);
  EXPECT_TRUE(options_.AllFiles);
  EXPECT_TRUE(options_.FilterActive);
  EXPECT_EQ(options_.ExtensionPatterns, kCommandRunPatterns);
  // A request run checks subfolders whatever the settings say, takes AllFiles from them and uses
  // kRequestRunPatterns.
  runs_.RequestRun({"/a/"}, -1, settings);
  EXPECT_TRUE(options_.CheckSubfolders);
  EXPECT_TRUE(options_.AllFiles);
  EXPECT_EQ(options_.ExtensionPatterns, kRequestRunPatterns);
  settings.AllFiles = false;
  runs_.RequestRun({"/a/"}, -1, settings);
  EXPECT_FALSE(options_.AllFiles);
}

}  // namespace
}  // namespace kv
