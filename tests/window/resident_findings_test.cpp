// The Report page's list of the system's resident scanner's latest findings:
// asked for over its socket (here a stand-in server), together with what the
// scanner told the window while it ran; and a clear text when no scanner
// answers.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPushButton>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "catalogue/message_numbers.h"
#include "tests/window/window_test_support.h"
#include "ui/mainwindow/report_page.h"

namespace kv::test {
namespace {

// Runs the event loop until `done` holds or 10 s passed.
template <typename Done>
bool RunUntil(Done done) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

// Stands in for the resident scanner: a subscriber is sent `subscription`
// and kept; a status question is answered with `status` (nothing: never
// answered) and the connection closed, as the scanner does.
class StandInScanner {
 public:
  StandInScanner(const std::string& path, QByteArray subscription, std::optional<QByteArray> status)
      : subscription_(std::move(subscription)), status_(std::move(status)) {
    listening_ = server_.listen(QString::fromStdString(path));
    QObject::connect(&server_, &QLocalServer::newConnection, [this] {
      while (QLocalSocket* peer = server_.nextPendingConnection()) {
        QObject::connect(peer, &QLocalSocket::readyRead, [this, peer] { Answer(*peer); });
      }
    });
  }
  bool Listening() const { return listening_; }
  int StatusQuestions() const { return statusQuestions_; }

 private:
  void Answer(QLocalSocket& peer) {
    if (peer.bytesAvailable() < 4) return;
    const QByteArray code = peer.read(4);
    if (code == QByteArray("\x03\x00\x00\x00", 4)) {
      peer.write(subscription_);
    } else if (code == QByteArray("\x04\x00\x00\x00", 4)) {
      ++statusQuestions_;
      if (!status_) return;
      peer.write(*status_);
      peer.disconnectFromServer();
    }
  }

  QLocalServer server_;
  bool listening_ = false;
  QByteArray subscription_;
  std::optional<QByteArray> status_;
  int statusQuestions_ = 0;
};

class ResidentFindingsTest : public WindowTest {
 protected:
  // Clicks the Report page's button and waits for the findings window.
  ResidentFindingsDialog* AskForFindings() {
    auto* button = Find<QPushButton>("ResidentFindingsButton");
    if (button == nullptr) return nullptr;
    EXPECT_EQ(button->text().toStdString(), Text(msg::kResidentFindingsButton));
    button->click();
    auto* page = Find<ReportPage>("Report");
    RunUntil([&] { return page->ResidentFindings() != nullptr && button->isEnabled(); });
    EXPECT_TRUE(button->isEnabled());
    return page->ResidentFindings();
  }
  std::string StateText(ResidentFindingsDialog& dialog) {
    return dialog.findChild<QLabel*>("ResidentFindingsState")->text().toStdString();
  }
  static std::vector<std::string> Listed(ResidentFindingsDialog& dialog) {
    std::vector<std::string> lines;
    auto* list = dialog.findChild<QListWidget*>("ResidentFindingsList");
    if (list->isVisible()) {
      for (int row = 0; row < list->count(); ++row) lines.push_back(list->item(row)->text().toStdString());
    }
    return lines;
  }
};

TEST_F(ResidentFindingsTest, ListsTheScannersFindingsAndThoseItToldTheWindowOnce) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root's listener is believed";
  residentSocket = folder / "driver.sock";
  // Told while the window runs: one the scanner still lists, one it forgot.
  StandInScanner scanner(*residentSocket, "/home/u/a b.com\tEicar-Test\t41\n/tmp/old.exe\tOld.Worm\t7\n",
                         "running: pid 99\nmarked: /home\nopens: 12\ndenied: 2\n"
                         "found: /home/u/a b.com\tEicar-Test\t41\nfound: /srv/c.exe\tOther.Trojan\t42\n"
                         "holders: 0\n");
  ASSERT_TRUE(scanner.Listening());
  Window();
  auto* watch = Find<ResidentWatch>("ResidentWatch");
  ASSERT_NE(watch, nullptr);
  int told = 0;
  QObject::connect(watch, &ResidentWatch::Found, [&] { ++told; });
  ASSERT_TRUE(RunUntil([&] { return told == 2; }));

  ResidentFindingsDialog* dialog = AskForFindings();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(scanner.StatusQuestions(), 1);
  EXPECT_EQ(StateText(*dialog), Text(msg::kResidentFindingsLatest));
  EXPECT_EQ(Listed(*dialog), (std::vector<std::string>{"/home/u/a b.com   Eicar-Test", "/srv/c.exe   Other.Trojan",
                                                       "/tmp/old.exe   Old.Worm"}));
  // Asked again, the same window shows the new answer.
  dialog->close();
  EXPECT_EQ(AskForFindings(), dialog);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(scanner.StatusQuestions(), 2);
}

TEST_F(ResidentFindingsTest, ARunningScannerWithNothingFoundSaysSo) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root's listener is believed";
  residentSocket = folder / "driver.sock";
  StandInScanner scanner(*residentSocket, "", "running: pid 99\nopens: 0\nholders: 0\n");
  ASSERT_TRUE(scanner.Listening());
  Window();
  ResidentFindingsDialog* dialog = AskForFindings();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(StateText(*dialog), Text(msg::kResidentFindingsNone));
  EXPECT_TRUE(Listed(*dialog).empty());
}

// Nobody at the socket, and a listener that takes the question but never
// answers (the window gives up after a short wait, its events running meanwhile).
TEST_F(ResidentFindingsTest, WithoutAnAnsweringScannerTheWindowSaysItDoesNotRun) {
  for (const bool listening : {false, true}) {
    SCOPED_TRACE(listening ? "a silent listener" : "nobody listens");
    residentSocket = folder / (listening ? "silent.sock" : "none.sock");
    std::optional<StandInScanner> silent;
    if (listening) silent.emplace(*residentSocket, "", std::nullopt);
    Window();
    ResidentFindingsDialog* dialog = AskForFindings();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(StateText(*dialog), Text(msg::kResidentFindingsNotRunning));
    EXPECT_TRUE(Listed(*dialog).empty());
    window_.reset();
  }
}

}  // namespace
}  // namespace kv::test
