// karvelon: the scanner's window. The program is its main window: it runs
// until that window closes for good.

#include <QApplication>

#include "ui/mainwindow/main_window.h"
#include "resources/pictures/pictures.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  kv::InitPictures();
  kv::TMain::SetApplicationTitle();
  // Hidden in the notification area the window is not visible, yet the
  // program goes on: only the window's own close ends it.
  QApplication::setQuitOnLastWindowClosed(false);

  kv::TMain window;
  QObject::connect(&window, &kv::TMain::FormClosed, &application, &QCoreApplication::quit, Qt::QueuedConnection);
  window.show();
  return QApplication::exec();
}
