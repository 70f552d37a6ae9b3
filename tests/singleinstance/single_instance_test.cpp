// One window per user, with two (and three) real processes: the probe starts
// as the window does, over a socket in a folder of the test's own.

#include <QProcess>
#include <QUrl>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace kv {
namespace {

// Generous: a start that is working answers in milliseconds.
constexpr int kWait = 60000;

// Whether the probe has ended: a wait for its last line may already have seen
// it end, and waitForFinished() is false for a process that has ended.
bool Ended(QProcess& probe) { return probe.state() == QProcess::NotRunning || probe.waitForFinished(kWait); }

class SingleInstanceTest : public testing::Test {
 protected:
  SingleInstanceTest() {
    // A socket path must stay short (108 bytes), so not under the build.
    char pattern[] = "/tmp/kvsi-XXXXXX";
    folder_ = ::mkdtemp(pattern);
    socket_ = QString::fromStdString(folder_ + "/karvelon-window");
  }
  ~SingleInstanceTest() override { std::filesystem::remove_all(folder_); }

  // Starts a probe with these arguments after the socket.
  void Start(QProcess& probe, const QStringList& arguments = {}) {
    probe.start(QStringLiteral(KV_PROBE), QStringList{socket_} + arguments);
    ASSERT_TRUE(probe.waitForStarted(kWait));
  }
  // The next line the probe prints.
  static QString Line(QProcess& probe) {
    while (!probe.canReadLine()) {
      if (!probe.waitForReadyRead(kWait)) return QStringLiteral("(no line: %1)").arg(probe.errorString());
    }
    return QString::fromUtf8(probe.readLine()).chopped(1);
  }
  // What a start handed over, as the first probe printed it.
  static QStringList Received(QProcess& first) {
    EXPECT_EQ(Line(first), "got");
    QStringList arguments;
    for (QString line = Line(first); line != "end" && !line.startsWith("(no line"); line = Line(first))
      arguments.push_back(QUrl::fromPercentEncoding(line.toUtf8()));
    return arguments;
  }
  // Runs a later start to its end and returns what it printed.
  QString RunLater(const QStringList& arguments) {
    QProcess later;
    Start(later, arguments);
    EXPECT_TRUE(Ended(later));
    EXPECT_EQ(later.exitCode(), 0);
    return QString::fromUtf8(later.readAllStandardOutput()).trimmed();
  }

  std::string folder_;
  QString socket_;
};

TEST_F(SingleInstanceTest, ALaterStartHandsItsCommandLineWholeToTheFirst) {
  QProcess first;
  first.setProcessEnvironment([] {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KV_PROBE_STARTS", "2");
    return environment;
  }());
  Start(first);
  ASSERT_EQ(Line(first), "first");
  // Only the user may reach the socket.
  const std::filesystem::file_status socket = std::filesystem::status(folder_ + "/karvelon-window");
  ASSERT_EQ(socket.type(), std::filesystem::file_type::socket);
  EXPECT_EQ(socket.permissions() & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
            std::filesystem::perms::none);

  const QStringList arguments = {"/home/u/Scaricati/", "two words", "line\nbreak", "", "caf\u00e9", "--", "-x"};
  EXPECT_EQ(RunLater(arguments), "handed over");
  EXPECT_EQ(Received(first), arguments);
  EXPECT_EQ(RunLater({}), "handed over");
  EXPECT_EQ(Received(first), QStringList{});
  EXPECT_TRUE(Ended(first));
}

TEST_F(SingleInstanceTest, ASocketLeftByAKilledWindowIsTakenOver) {
  {
    QProcess killed;
    Start(killed);
    ASSERT_EQ(Line(killed), "first");
    killed.kill();  // SIGKILL: the socket file stays
    killed.waitForFinished(kWait);
  }
  ASSERT_TRUE(std::filesystem::exists(folder_ + "/karvelon-window"));
  QProcess next;
  Start(next);
  EXPECT_EQ(Line(next), "first");
  EXPECT_EQ(RunLater({"again"}), "handed over");
  EXPECT_EQ(Received(next), QStringList{"again"});
  EXPECT_TRUE(Ended(next));
}

TEST_F(SingleInstanceTest, StartsAtTheSameMomentGiveOneFirst) {
  QProcess a;
  QProcess b;
  Start(a, {"a"});
  Start(b, {"b"});
  const QString lineA = Line(a);
  const QString lineB = Line(b);
  ASSERT_NE(lineA == "first", lineB == "first") << lineA.toStdString() << " / " << lineB.toStdString();
  QProcess& first = lineA == "first" ? a : b;
  QProcess& later = lineA == "first" ? b : a;
  EXPECT_EQ(Received(first), QStringList{lineA == "first" ? "b" : "a"});
  EXPECT_TRUE(Ended(later));
  EXPECT_TRUE(Ended(first));
}

}  // namespace
}  // namespace kv
