// setup: the installer. It installs the scanner from the folder it is started
// from (the setup folder: its catalogue, PACKAGE and the archives) and ends
// when its window closes.

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <exception>

#include "platform/mounts/mounts.h"
#include "platform/paths/paths.h"
#include "resources/pictures/pictures.h"
#include "ui/setup/setup_window.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  kv::InitPictures();
  QApplication::setApplicationName(QString::fromLatin1(kv::TSetupForm::kCaption));

  kv::SetupWindowSetup setup;
  try {
    setup.SetupFolder = kv::ProgramFolder();
    setup.Installer = kv::DefaultInstallerServices();
  } catch (const std::exception& error) {
    QMessageBox::critical(nullptr, QString::fromLatin1(kv::TSetupForm::kErrorCaption), QString::fromLocal8Bit(error.what()));
    return 1;
  }
  setup.HomeFolder = QDir::homePath().toStdString();
  // Mounted file systems stand for drives; a file mounted over a file (as
  // containers do) is no drive.
  setup.MountPoints = [] {
    std::vector<std::string> folders;
    for (const std::string& mount : kv::ScannableMountPoints(kv::ReadMountPoints()))
      if (QFileInfo(QString::fromStdString(mount)).isDir()) folders.push_back(mount);
    return folders;
  };

  kv::TSetupForm window(std::move(setup));
  window.show();
  return QApplication::exec();
}
