// Paths named when the program starts: `karvelon PATH...` scanned by the
// window it starts, or handed to the window that already runs. The starts
// are the real program, as a file manager would run it.

#include <QCoreApplication>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QDeadlineTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "catalogue/message_numbers.h"
#include "tests/window/window_test_support.h"
#include "ui/singleinstance/single_instance.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

// Generous: a start that works answers in well under a second.
constexpr int kWait = 60000;

class NamedPathsTest : public WindowTest {
 protected:
  NamedPathsTest() {
    // A socket path must stay short (108 bytes), so not in the scratch folder.
    char pattern[] = "/tmp/kvnp-XXXXXX";
    runtime_ = ::mkdtemp(pattern);
  }
  ~NamedPathsTest() override { fs::remove_all(runtime_); }

  // The real program, started in `workingFolder` with the test's runtime
  // folder (where the window's socket is) and English texts.
  void Start(QProcess& program, const QStringList& arguments, const std::string& workingFolder) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime_));
    environment.insert("LANG", "en_GB.UTF-8");
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(QString::fromStdString(workingFolder));
    program.start(QStringLiteral(KV_KARVELON), arguments);
    ASSERT_TRUE(program.waitForStarted(kWait));
  }

  QString Socket() const { return QString::fromStdString(runtime_ + "/karvelon-window"); }

  // Three awkward names beside the EICAR test file, in a folder "sample".
  std::string MakeSample() {
    std::string sample = folder.MakeFolder("sample");
    sample.pop_back();
    folder.MakeFolder("sample/-lead");
    folder.Write("sample/-lead/eicar.com", EicarText());
    folder.Write("sample/two words.com", "clean");
    folder.Write("sample/line\nbreak.com", EicarText());
    return sample;
  }

  std::string runtime_;
};

bool Contains(const std::vector<std::string>& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(part) != line.npos; });
}

TEST_F(NamedPathsTest, ALaterStartHandsItsPathsToTheRunningWindowAndEnds) {
  const std::string sample = MakeSample();
  TMain& window = Window();
  SingleInstance instance(Socket());
  ASSERT_EQ(instance.Claim({}), SingleInstance::Role::First);
  QObject::connect(&instance, &SingleInstance::AnotherStart, &window, &TMain::AnotherStart);
  int questions = 0;
  dialogs.On("Question", [&questions](QDialog&) {
    ++questions;
    return int(QMessageBox::Cancel);
  });

  // Relative to the start's own folder, as a file manager's script passes them.
  QProcess later;
  Start(later, {"--", "-lead", "two words.com", "line\nbreak.com", "gone.com"}, sample);
  QDeadlineTimer deadline(kWait);
  while (questions == 0 && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_EQ(questions, 1);
  if (later.state() != QProcess::NotRunning) {
    EXPECT_TRUE(later.waitForFinished(kWait));
  }
  EXPECT_EQ(later.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(later.exitCode(), 0) << later.readAllStandardError().toStdString();

  const std::vector<std::string> lines = ReportLines();
  const std::string checking = Text(msg::kReportChecking) + " ";
  EXPECT_TRUE(Contains(lines, checking + sample + "/-lead/"));
  EXPECT_TRUE(Contains(lines, checking + sample + "/two words.com"));
  EXPECT_TRUE(Contains(lines, sample + "/-lead/eicar.com"));
  // The line break shows as "?", so the report line stays one line.
  EXPECT_TRUE(Contains(lines, sample + "/line?break.com"));
  EXPECT_TRUE(Contains(lines, sample + "/gone.com " + Text(msg::kNotScannedNoSuchEntry)));
  // One run for all of them, closed by the totals; no schedule in its header.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), Text(msg::kTotalsTitle)), 1);
  EXPECT_FALSE(Contains(lines, Text(msg::kSchedulerCaption)));
  EXPECT_EQ(window.Runs().ScanTotals().InfectedFound, 2u);
}

TEST_F(NamedPathsTest, TheFirstStartScansItsPathsAndTakesTheNextStartsToo) {
  const std::string sample = MakeSample();
  const std::string log = folder / "config/karvelon/report.log";
  auto logHolds = [&log](const std::string& part) {
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);)
      if (line.find(part) != line.npos) return true;
    return false;
  };
  auto waitFor = [&](const std::string& part) {
    QDeadlineTimer deadline(kWait);
    while (!logHolds(part) && !deadline.hasExpired()) QThread::msleep(50);
    return logHolds(part);
  };

  QProcess first;
  Start(first, {"two words.com", "/nowhere/gone"}, sample);
  // A run the user asked for reaches the log at its end.
  EXPECT_TRUE(waitFor("/nowhere/gone not scanned: there is no such file or folder"));
  EXPECT_TRUE(logHolds(sample + "/two words.com"));
  EXPECT_EQ(first.state(), QProcess::Running);

  QProcess later;
  Start(later, {"--", "-lead"}, sample);
  EXPECT_TRUE(later.waitForFinished(kWait));
  EXPECT_EQ(later.exitCode(), 0) << later.readAllStandardError().toStdString();
  EXPECT_TRUE(waitFor(sample + "/-lead/eicar.com"));
  // Only the first start stays, as the one window.
  EXPECT_EQ(first.state(), QProcess::Running);
  first.kill();
  first.waitForFinished(kWait);
}

TEST_F(NamedPathsTest, HelpAndUsageErrorsEndWithoutAWindow) {
  QProcess help;
  Start(help, {"--help"}, folder / "");
  ASSERT_TRUE(help.waitForFinished(kWait));
  EXPECT_EQ(help.exitCode(), 0);
  EXPECT_TRUE(help.readAllStandardOutput().startsWith("Usage: karvelon [--] [PATH]..."));

  QProcess wrong;
  Start(wrong, {"-style", "fusion"}, folder / "");
  ASSERT_TRUE(wrong.waitForFinished(kWait));
  EXPECT_EQ(wrong.exitCode(), 2);
  EXPECT_TRUE(wrong.readAllStandardError().contains("unknown option '-style'"));
  EXPECT_FALSE(fs::exists(runtime_ + "/karvelon-window"));
}

}  // namespace
}  // namespace kv::test
