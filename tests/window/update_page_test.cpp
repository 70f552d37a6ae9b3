// The update page over real servers: Connect runs a complete upgrade against
// pyftpdlib and shows it on the page; Close, or closing the window, during a
// slow download (the scripted server dribbles the archive) ends the run while
// the window goes on handling its events; a member that cannot be unpacked
// shows the "Setup error" box; and a scan asked for during an upgrade waits
// for it.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "controls/stepbar/step_bar.h"
#include "tests/ftp/servers/pyftpd_server.h"
#include "tests/ftp/servers/scripted_ftp_server.h"
#include "tests/support/files/scratch_folder.h"
#include "tests/upgrade/upgrade_fixture.h"
#include "tests/window/window_test_support.h"
#include "ui/mainwindow/scan_request.h"
#include "ui/mainwindow/update_notebook_page.h"
#include "update/upgrade/upgrade_texts.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;
namespace text = upgrade_text;
using namespace std::chrono_literals;

constexpr int kUpdateTab = 4;

std::string AsText(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// The member lines of the memo.
std::vector<std::string> FileLines(const std::vector<std::string>& memo) {
  std::vector<std::string> files;
  std::copy_if(memo.begin(), memo.end(), std::back_inserter(files),
               [](const std::string& line) { return line.starts_with("FILE: "); });
  return files;
}

// Bytes that do not compress, so the archive is as long as its member.
std::string Noise(std::size_t size) {
  std::mt19937 random(14);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
  return bytes;
}

class UpdatePageTest : public WindowTest {
 protected:
  // The window trusts the releases the tests sign.
  UpdatePageTest() { updateKey = ReleaseKey().publicKey; }

  // The window, on its update page, upgrading from 127.0.0.1:`port` with the
  // tests' release key.
  TMain& UpdateWindow(std::uint16_t port, int language = 2) {
    folder.Write("config/karvelon/KARVELON.INI", "[Langue]\r\nSetup=" + std::to_string(language) +
                                                     "\r\n[Update]\r\nServer=127.0.0.1\r\nPort=" +
                                                     std::to_string(port) + "\r\n");
    TMain& window = Window();
    Find<QTimer>("Timer1")->stop();
    Find<QTabBar>("TabSet1")->setCurrentIndex(kUpdateTab);
    return window;
  }

  // The names in the program folder, with the upgrade's lock, which stays.
  std::set<std::string> ProgramFilesAndLock() const {
    std::set<std::string> names = ProgramFiles();
    names.insert(".kvupdate.lock");
    return names;
  }

  // The names in the program folder.
  std::set<std::string> ProgramFiles() const {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(ProgramFolder()))
      names.insert(entry.path().filename().string());
    return names;
  }

  std::vector<std::string> MemoLines() {
    std::vector<std::string> lines;
    for (const QString& line : Find<QPlainTextEdit>("memo6")->toPlainText().split('\n'))
      lines.push_back(line.toStdString());
    return lines;
  }

  // The controls of a page that is not running an upgrade.
  void ExpectIdle() {
    EXPECT_TRUE(Find<QPushButton>("ConnectBTN")->isEnabled());
    EXPECT_FALSE(Find<QPushButton>("Closebtn")->isEnabled());
    EXPECT_EQ(Find<QLabel>("ftpConnection")->text(), "Disconnected");
    EXPECT_FALSE(window_->Busy().IsBusy());
  }

  // The scripted server's side of a run whose archive comes 16 bytes every
  // 20 ms: half a minute for the whole of it. A slow listing comes as slowly
  // and takes seconds.
  static void PlaySlowRelease(ScriptedFtpServer& server, const Release& release, bool slowListing = false) {
    std::string listing;
    for (int line = 0; line < (slowListing ? 200 : 1); ++line)
      listing += "-rw-r--r-- 1 ftp ftp 1160 Jan 01 00:00 ztl" + std::to_string(line) + "\r\n";
    server.Reply("220 scripted server\r\n")
        .Command("331 password please")
        .Command("230 logged in")
        .Command("250 CWD ok")
        .Command("200 PORT ok")
        .Command("150 listing")
        .OpenData()
        .DataDribble(listing, 16, slowListing ? 20ms : 0ms)
        .CloseData()
        .Reply("226 listed\r\n")
        .Command("200 PORT ok")
        .Command("200 binary")
        .Command("150 ztl")
        .OpenData()
        .Data(AsText(release.supportFile))
        .CloseData()
        .Reply("226 sent\r\n")
        .Command("200 PORT ok")
        .Command("200 binary")
        .Command("150 upgrade.zip")
        .OpenData()
        .DataDribble(AsText(release.archive), 16, 20ms)
        .CloseData()
        .Reply("426 aborted\r\n")
        .Command("221 bye")
        .UntilClosed();
    server.Start();
  }
};

TEST_F(UpdatePageTest, ConnectShowsACompleteUpgradeAndUnpacksIntoTheProgramFolder) {
  const std::string readme = "Karvelon, upgraded.\r\n";
  const std::string list = Noise(5000);
  const Release release =
      MakeRelease({{"README.TXT", readme}, {"virus.lst", list}}, "Signatures of June.\r\nRestart Karvelon.");
  PyFtpdServer server;
  WriteFile(server.Root() / "ztl", AsText(release.supportFile));
  WriteFile(server.Root() / "upgrade.zip", AsText(release.archive));
  UpdateWindow(server.Port());
  EXPECT_FALSE(Find<QWidget>("Shape6")->isVisibleTo(window_.get()));

  Find<QPushButton>("ConnectBTN")->click();

  // The support text replaces what the memo showed; the server's replies
  // that follow lie between the member lines and the last line.
  const std::vector<std::string> memo = MemoLines();
  ASSERT_GE(memo.size(), 5u) << server.Log();
  EXPECT_EQ(memo[0], "Signatures of June.");
  EXPECT_EQ(memo[1], "Restart Karvelon.");
  EXPECT_EQ(FileLines(memo), (std::vector<std::string>{"FILE: README.TXT OK", "FILE: virus.lst OK"}));
  EXPECT_EQ(memo.back(), text::kUpgradeSuccess.English);
  EXPECT_TRUE(Find<QWidget>("Shape6")->isVisible());
  EXPECT_EQ(test::ReadFile(ProgramFolder() + "README.TXT"), readme);
  EXPECT_EQ(test::ReadFile(ProgramFolder() + "virus.lst"), list);
  const std::set<std::string> files = ProgramFiles();
  EXPECT_EQ(std::count_if(files.begin(), files.end(),
                          [](const std::string& name) { return name.starts_with(".kvupgrade-"); }),
            0);
  EXPECT_FALSE(fs::exists(ProgramFolder() + "UPGRADE.ZIP"));
  EXPECT_EQ(Find<QLabel>("Label16")->text(), "Kilobytes:");
  EXPECT_EQ(Find<QLabel>("ftpsizelabel")->text().toStdString(), std::to_string(release.archive.size() / 1024));
  auto* bar = Find<StepBar>("progressbar1");
  EXPECT_EQ(bar->Max(), int(release.archive.size() / 1024));
  EXPECT_EQ(bar->progress(), bar->Max());
  ExpectIdle();
}

TEST_F(UpdatePageTest, AMemberThatCannotBeUnpackedShowsTheSetupErrorBox) {
  const Release release = MakeRelease({{"README.TXT", "first"}, {"../outside.txt", "escaped"}});
  PyFtpdServer server;
  WriteFile(server.Root() / "ztl", AsText(release.supportFile));
  WriteFile(server.Root() / "upgrade.zip", AsText(release.archive));
  UpdateWindow(server.Port());
  const std::set<std::string> unchanged = ProgramFilesAndLock();
  struct Box {
    QString caption, text;
    QMessageBox::Icon icon;
  };
  std::vector<Box> boxes;
  dialogs.On(UpdateNotebookPage::kSetupErrorBox, [&](QDialog& dialog) {
    auto& box = static_cast<QMessageBox&>(dialog);
    boxes.push_back({box.windowTitle(), box.text(), box.icon()});
    return int(QMessageBox::Ok);
  });

  Find<QPushButton>("ConnectBTN")->click();

  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, text::kSetupErrorCaption.English);
  EXPECT_EQ(boxes[0].text, text::kPackageError.English);
  EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
  const std::vector<std::string> memo = MemoLines();
  const std::vector<std::string> files = FileLines(memo);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0], "FILE: README.TXT OK");
  EXPECT_EQ(files[1], "FILE: ../outside.txt error: its name leads outside the program folder");
  EXPECT_EQ(std::count(memo.begin(), memo.end(), text::kUpgradeSuccess.English), 0);
  // Nothing was unpacked: not the first member, not a file outside, no
  // temporary file left behind.
  EXPECT_EQ(ProgramFiles(), unchanged);
  EXPECT_FALSE(fs::exists(folder / "outside.txt"));
  ExpectIdle();
}

TEST_F(UpdatePageTest, NoServerShowsTheConnectionFailure) {
  // A port that was just free: nothing listens there.
  std::uint16_t port = 0;
  {
    ScriptedFtpServer unused;
    port = unused.Port();
  }
  UpdateWindow(port);

  Find<QPushButton>("ConnectBTN")->click();

  EXPECT_EQ(MemoLines(), (std::vector<std::string>{text::kConnectionFailure.English}));
  EXPECT_TRUE(Find<QWidget>("Shape6")->isVisible());
  ExpectIdle();
}

TEST_F(UpdatePageTest, ThePageAndItsLinesSpeakTheWindowsLanguage) {
  std::uint16_t port = 0;
  {
    ScriptedFtpServer unused;
    port = unused.Port();
  }
  const struct {
    int language;
    std::vector<QString> captions;  // Label8, Label9, Label16, ConnectBTN, Closebtn, ftpConnection
    std::string failure;
  } cases[] = {
      {1, {"Aggiornamento FTP", "Stato:", "Kilobyte:", "Connetti", "Chiudi", "Disconnesso"},
       "Connessione non riuscita."},
      {2, {"FTP Update", "Status:", "Kilobytes:", "Connect", "Close", "Disconnected"}, "Connection failure."},
      {4, {"FTP-Aktualisierung", "Status:", "Kilobyte:", "Verbinden", "Schließen", "Getrennt"},
       "Verbindung fehlgeschlagen."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    if (window_) {
      EXPECT_TRUE(window_->close());
      window_.reset();
    }
    UpdateWindow(port, c.language);

    Find<QPushButton>("ConnectBTN")->click();

    EXPECT_EQ((std::vector<QString>{Find<QLabel>("Label8")->text(), Find<QLabel>("Label9")->text(),
                                    Find<QLabel>("Label16")->text(), Find<QPushButton>("ConnectBTN")->text(),
                                    Find<QPushButton>("Closebtn")->text(), Find<QLabel>("ftpConnection")->text()}),
              c.captions);
    EXPECT_EQ(MemoLines(), std::vector<std::string>{c.failure});
  }
}

// How a slow download is ended: the page's Close button, or closing the window.
struct EndingCase {
  const char* name;
  std::function<void(TMain&)> end;
  bool windowClosing;
};

void PrintTo(const EndingCase& c, std::ostream* out) { *out << c.name; }

class SlowDownloadTest : public UpdatePageTest, public testing::WithParamInterface<EndingCase> {};

TEST_P(SlowDownloadTest, EndsTheRunWhileTheWindowKeepsHandlingEvents) {
  const Release release = MakeRelease({{"Matrix.DLL", Noise(20000)}});
  ScriptedFtpServer server;
  PlaySlowRelease(server, release);
  TMain& window = UpdateWindow(server.Port());
  auto* connect = Find<QPushButton>("ConnectBTN");
  auto* close = Find<QPushButton>("Closebtn");
  const std::set<std::string> unchanged = ProgramFilesAndLock();
  const std::string matrix = test::ReadFile(ProgramFolder() + "Matrix.DLL");

  // A timer of the test's own: its ticks during the download show that the
  // window handles its events; after ten of them the download is ended.
  struct Seen {
    int ticks = 0;
    bool connectEnabled = true, closeEnabled = false, busy = false, closeRefused = false;
  } seen;
  QTimer ticker;
  ticker.setInterval(5);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    if (Find<QLabel>("ftpsizelabel")->text() == "0") return;  // not downloading yet
    if (++seen.ticks != 10) return;
    seen.connectEnabled = connect->isEnabled();
    seen.closeEnabled = close->isEnabled();
    seen.busy = window.Busy().IsBusyWith(BusyState::Work::Update);
    GetParam().end(window);
    seen.closeRefused = window.isVisible();
  });
  ticker.start();

  connect->click();
  ticker.stop();

  EXPECT_GE(seen.ticks, 10);
  EXPECT_FALSE(seen.connectEnabled);
  EXPECT_TRUE(seen.closeEnabled);
  EXPECT_TRUE(seen.busy);
  EXPECT_TRUE(seen.closeRefused);
  EXPECT_LT(server.DataBytesSent(), release.archive.size());
  const std::vector<std::string> memo = MemoLines();
  ASSERT_GE(memo.size(), 2u);
  EXPECT_EQ(memo[0], text::kUpgradeNotFound.English);
  EXPECT_EQ(memo[1], text::kBlankLine);
  EXPECT_EQ(std::count(memo.begin(), memo.end(), text::kUpgradeSuccess.English), 0);
  EXPECT_EQ(ProgramFiles(), unchanged);
  EXPECT_EQ(test::ReadFile(ProgramFolder() + "Matrix.DLL"), matrix);
  ExpectIdle();
  // With the run over, the window closes.
  if (GetParam().windowClosing) {
    EXPECT_TRUE(window.close());
  }
}

const EndingCase kEndings[] = {
    {"CloseButton", [](TMain& window) { window.findChild<QPushButton*>("Closebtn")->click(); }, false},
    {"ClosingTheWindow", [](TMain& window) { EXPECT_FALSE(window.close()); }, true},
};

INSTANTIATE_TEST_SUITE_P(Endings, SlowDownloadTest, testing::ValuesIn(kEndings),
                         [](const testing::TestParamInfo<EndingCase>& info) { return info.param.name; });

TEST_F(UpdatePageTest, ClosingTheWindowEndsTheWholeRunNotOnlyTheCurrentWait) {
  const Release release = MakeRelease({{"Matrix.DLL", Noise(20000)}}, "Not to be shown.");
  ScriptedFtpServer server;
  PlaySlowRelease(server, release, true);
  TMain& window = UpdateWindow(server.Port());
  const std::set<std::string> unchanged = ProgramFilesAndLock();
  int ticks = 0;
  QTimer ticker;
  ticker.setInterval(5);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    if (Find<QLabel>("ftpConnection")->text() == "Connected" && ++ticks == 10) {
      EXPECT_FALSE(window.close());
    }
  });
  ticker.start();

  Find<QPushButton>("ConnectBTN")->click();
  ticker.stop();

  // Closed during the listing: neither the support file nor the archive was
  // asked for.
  const std::vector<std::string> commands = server.Commands();
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "RETR upgrade.zip"), 0);
  const std::vector<std::string> memo = MemoLines();
  EXPECT_EQ(std::count(memo.begin(), memo.end(), "Not to be shown."), 0);
  EXPECT_EQ(std::count(memo.begin(), memo.end(), text::kUpgradeSuccess.English), 0);
  EXPECT_EQ(ProgramFiles(), unchanged);
  ExpectIdle();
}

TEST_F(UpdatePageTest, AScanAskedForDuringAnUpgradeWaitsForIt) {
  const std::string sample = folder.MakeFolder("sample");
  folder.Write("sample/eicar.com", EicarText());
  WriteResourceList({sample});
  const Release release = MakeRelease({{"Matrix.DLL", Noise(20000)}});
  ScriptedFtpServer server;
  PlaySlowRelease(server, release);
  TMain& window = UpdateWindow(server.Port());

  int ticks = 0;
  bool scanned = false;
  QTimer ticker;
  ticker.setInterval(5);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    scanned = scanned || window.Options().ScanRunning || window.Report().size() > 0;
    if (Find<QLabel>("ftpsizelabel")->text() == "0") return;
    ++ticks;
    if (ticks == 1) {
      PostScanRequest(window, -1, ScanRequestList::Resources);
      window.SpeedButton1Click(Find<QPushButton>("SpeedButton1"));
    }
    if (ticks == 10) Find<QPushButton>("Closebtn")->click();
  });
  ticker.start();

  Find<QPushButton>("ConnectBTN")->click();
  ticker.stop();

  EXPECT_GE(ticks, 10);
  EXPECT_FALSE(scanned);
  EXPECT_EQ(window.Report().size(), 0u);
  // The window is free: the request that waited is taken up.
  QCoreApplication::processEvents();
  const std::vector<std::string> report = ReportLines();
  EXPECT_TRUE(std::any_of(report.begin(), report.end(),
                          [](const std::string& line) { return line.find("eicar.com") != std::string::npos; }));
}

TEST_F(UpdatePageTest, TheScheduleCanUpgradeBeforeItsScan) {
  // The upgrade comes first: its file is in the program folder by the time
  // the scan's question asks.
  const std::string sample = folder.MakeFolder("sample");
  folder.Write("sample/eicar.com", EicarText());
  WriteResourceList({sample});
  const Release release = MakeRelease({{"README.TXT", "upgraded"}});
  PyFtpdServer server;
  WriteFile(server.Root() / "ztl", AsText(release.supportFile));
  WriteFile(server.Root() / "upgrade.zip", AsText(release.archive));
  folder.Write("config/karvelon/KARVELON.INI",
               "[Langue]\r\nSetup=2\r\n[Update]\r\nServer=127.0.0.1\r\nPort=" + std::to_string(server.Port()) +
                   "\r\n[Timer]\r\nActive=1\r\nDay=38\r\nMonth=12\r\nHour=10\r\nMin=30\r\nUpdate=1\r\n");
  clock = [] {
    std::tm now{};
    now.tm_year = 2026 - 1900;
    now.tm_mon = 11;
    now.tm_mday = 15;
    now.tm_wday = 2;
    now.tm_hour = 10;
    now.tm_min = 30;
    return now;
  };
  TMain& window = Window();
  Find<QTimer>("Timer1")->stop();
  bool upgradedFirst = false;
  dialogs.On("Question", [&](QDialog&) {
    upgradedFirst = fs::exists(ProgramFolder() + "README.TXT");
    return int(QMessageBox::Cancel);
  });

  window.Timer1Timer();
  QDeadlineTimer deadline(60000);
  while (window.Runs().ScanRequestCount() == 0 && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(window.Runs().ScanRequestCount(), 1u);
  EXPECT_TRUE(upgradedFirst);
  EXPECT_EQ(MemoLines().back(), text::kUpgradeSuccess.English);
}

}  // namespace
}  // namespace kv::test
