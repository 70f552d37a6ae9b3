// karvelon: the scanner's window. The program is its main window: it runs
// until that window closes for good.

#include <QApplication>

#include "ui/mainwindow/main_window.h"
#include "ui/singleinstance/single_instance.h"
#include "resources/pictures/pictures.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  // One window per user: a later start hands its command line to the window
  // that runs and ends here.
  kv::SingleInstance instance(kv::SingleInstance::DefaultSocketPath());
  if (instance.Claim(QApplication::arguments().mid(1)) == kv::SingleInstance::Role::HandedOver) return 0;
  kv::InitPictures();
  kv::TMain::SetApplicationTitle();
  // Hidden in the notification area the window is not visible, yet the
  // program goes on: only the window's own close ends it.
  QApplication::setQuitOnLastWindowClosed(false);

  kv::TMain window;
  QObject::connect(&window, &kv::TMain::FormClosed, &application, &QCoreApplication::quit, Qt::QueuedConnection);
  QObject::connect(&instance, &kv::SingleInstance::AnotherStart, &window, &kv::TMain::AnotherStart);
  window.show();
  return QApplication::exec();
}
