// karvelon: the scanner's window. The program is its main window: it runs
// until that window closes for good.
//
//   karvelon [--] [PATH]...    the window, scanning the PATHs as one run
//   karvelon --help

#include <QApplication>
#include <QFile>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "session/commandline/window_command_line.h"
#include "ui/mainwindow/main_window.h"
#include "ui/singleinstance/single_instance.h"
#include "resources/pictures/pictures.h"

int main(int argc, char** argv) {
  // The command line is read before Qt sees it: Qt would take a path that
  // looks like one of its options ("-style", "-display") for one, "--" or not.
  std::error_code noFolder;
  const std::string workingFolder = std::filesystem::current_path(noFolder).string();
  const kv::WindowCommandLine command =
      kv::ParseWindowCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc),
                                 noFolder ? std::string() : workingFolder);
  switch (command.What) {
    case kv::WindowCommandLine::Action::Help:
      std::fputs(kv::WindowUsage(), stdout);
      return 0;
    case kv::WindowCommandLine::Action::UsageError:
      std::fprintf(stderr, "karvelon: %s\nTry 'karvelon --help' for more information.\n", command.Error.c_str());
      return 2;
    case kv::WindowCommandLine::Action::Window:
      break;
  }
  QStringList paths;
  for (const std::string& path : command.Paths) paths.push_back(QFile::decodeName(path.c_str()));

  int qtArgc = argc > 0 ? 1 : 0;
  QApplication application(qtArgc, argv);
  // One window per user: a later start hands its paths to the window that
  // runs and ends here.
  kv::SingleInstance instance(kv::SingleInstance::DefaultSocketPath());
  if (instance.Claim(paths) == kv::SingleInstance::Role::HandedOver) return 0;
  kv::InitPictures();
  kv::TMain::SetApplicationTitle();
  // Hidden in the notification area the window is not visible, yet the
  // program goes on: only the window's own close ends it.
  QApplication::setQuitOnLastWindowClosed(false);

  kv::TMain window;
  QObject::connect(&window, &kv::TMain::FormClosed, &application, &QCoreApplication::quit, Qt::QueuedConnection);
  QObject::connect(&instance, &kv::SingleInstance::AnotherStart, &window, &kv::TMain::AnotherStart);
  window.show();
  window.ScanNamedPaths(paths);
  return QApplication::exec();
}
