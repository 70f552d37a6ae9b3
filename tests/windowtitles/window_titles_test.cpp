// The captions the window system shows, read back from a real X server
// (the test runs under Xvfb with Qt's xcb platform): exactly the windows'
// own texts, with nothing of the application's name appended.

#include <QApplication>
#include <QDialog>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include "ui/mainwindow/main_window.h"

namespace kv {
namespace {

// _NET_WM_NAME of the window, as `xprop` prints it: _NET_WM_NAME(UTF8_STRING) = "text".
QString CaptionOnTheServer(const QWidget& window) {
  QProcess xprop;
  xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window.winId()),
                                        QStringLiteral("_NET_WM_NAME")});
  if (!xprop.waitForFinished(10000)) return QStringLiteral("(xprop did not answer)");
  const QString line = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
  const qsizetype first = line.indexOf('"');
  return first < 0 ? line : line.mid(first + 1, line.lastIndexOf('"') - first - 1);
}

TEST(WindowTitlesTest, DialogCaptionsAreExactlyTheirOwnTexts) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X server (xvfb-run)";
  if (QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty()) GTEST_SKIP() << "needs xprop (x11-utils)";
  TMain::SetApplicationTitle();
  for (const char* caption : {"Path editor", "Karvelon antivirus 32bit", "Salva"}) {
    SCOPED_TRACE(caption);
    QDialog dialog;
    dialog.setWindowTitle(QString::fromUtf8(caption));
    dialog.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(CaptionOnTheServer(dialog).toStdString(), caption);
  }
}

}  // namespace
}  // namespace kv
