/*
 * Drives ResidentWatch against a QLocalServer listening on a scratch socket path. One test checks
 * that findings split across writes arrive whole and that closing the server changes the state.
 * The other checks how the state follows the presence of the unit files given. RunUntil pumps the
 * shared application's event loop, since no exec() is running.
 */
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/files/scratch_folder.h"
#include "ui/residentwatch/resident_watch.h"

namespace kv {
namespace {

// Static storage keeps argc and argv alive as long as QCoreApplication needs them, and the
// application is built on the first call only.
QCoreApplication& Application() {
  static int argc = 1;
  static char name[] = "residentwatch_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication application(argc, argv);
  return application;
}

// Runs the event loop until `done` holds or 10 s passed.
template <typename Done>
bool RunUntil(Done done) {
  // Events are pumped in slices of up to 20 ms. done is checked once more after the loop, so a
  // condition met in the last slice still counts.
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

TEST(ResidentWatch, FindingsArriveWholeWhateverTheChunks) {
  // A non-root run would not accept this server as the scanner, so the test is skipped.
  if (::geteuid() != 0) GTEST_SKIP() << "only root's listener is believed";
  Application();
  test::ScratchFolder folder("kvwatch");
  QLocalServer server;
  const QString path = QString::fromStdString(folder / "driver.sock");
  ASSERT_TRUE(server.listen(path));
  ResidentWatch watch(path, {});
  std::vector<std::pair<QString, QString>> found;
  QObject::connect(&watch, &ResidentWatch::Found,
                   [&](const QString& file, const QString& signature) { found.emplace_back(file, signature); });
  watch.Start();
  EXPECT_EQ(watch.State(), ResidentState::Running);
  ASSERT_TRUE(RunUntil([&] { return server.hasPendingConnections(); }));
  QLocalSocket* peer = server.nextPendingConnection();
  ASSERT_TRUE(RunUntil([&] { return peer->bytesAvailable() >= 4; }));
  // The watcher opens the conversation with a fixed four-byte request before any finding is sent
  // to it.
  EXPECT_EQ(peer->readAll(), QByteArray("\x03\x00\x00\x00", 4));
  // Each finding is a tab-separated line: path, signature, and a third field. The second line is
  // cut mid-path, so exactly one finding may arrive until its rest is written.
  peer->write("/home/u/a b.com\tEICAR test file\t41\n/home/u/second");
  peer->flush();
  ASSERT_TRUE(RunUntil([&] { return found.size() == 1; }));
  peer->write(".exe\tOther\t42\n");
  peer->flush();
  ASSERT_TRUE(RunUntil([&] { return found.size() == 2; }));
  EXPECT_EQ(found[0], std::make_pair(QString("/home/u/a b.com"), QString("EICAR test file")));
  EXPECT_EQ(found[1], std::make_pair(QString("/home/u/second.exe"), QString("Other")));
  // The scanner goes: the window says so.
  peer->close();
  // With no unit paths given, losing the socket leaves the watch at NotInstalled.
  server.close();
  EXPECT_TRUE(RunUntil([&] { return watch.State() == ResidentState::NotInstalled; }));
}

TEST(ResidentWatch, WithoutAScannerTheUnitSaysWhetherItIsInstalled) {
  Application();
  test::ScratchFolder folder("kvwatch");
  const std::string unit = folder.Write("karvelon-resident.service", "[Unit]\n");
  // With nothing listening, the state comes from the unit paths: a missing file gives NotInstalled
  // and an existing one gives Stopped.
  ResidentWatch missing(QString::fromStdString(folder / "none.sock"), {folder / "no-unit"});
  missing.Start();
  EXPECT_EQ(missing.State(), ResidentState::NotInstalled);
  ResidentWatch stopped(QString::fromStdString(folder / "none.sock"), {unit});
  stopped.Start();
  EXPECT_EQ(stopped.State(), ResidentState::Stopped);
}

}  // namespace
}  // namespace kv
