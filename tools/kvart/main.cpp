// kvart: the art generator. Draws every picture of karvelon and setup.
//   kvart RESOURCE-FOLDER COLLECTION-FILE PROGRAM-FOLDER
// writes the resource pictures as PNG files into RESOURCE-FOLDER with the
// resource collection COLLECTION-FILE (a .qrc, written last) beside them, and
// the pictures that ship as files (BMP) into PROGRAM-FOLDER.
// Exit status: 0 done, 1 a file could not be written, 2 wrong usage.

#include <QGuiApplication>
#include <iostream>

#include "tools/kvart/catalogue.h"
#include "tools/kvart/picture_files.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: kvart RESOURCE-FOLDER COLLECTION-FILE PROGRAM-FOLDER\n";
    return 2;
  }
  // Text needs the font machinery of a GUI application; the build has no
  // display, so it runs on the offscreen platform.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int appArgc = 1;
  QGuiApplication app(appArgc, argv);

  const std::vector<kv::art::Picture> pictures = kv::art::DrawEveryPicture();
  const QString error = kv::art::WritePictures(pictures, QString::fromLocal8Bit(argv[1]),
                                               QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
  if (!error.isEmpty()) {
    std::cerr << "kvart: " << error.toStdString() << "\n";
    return 1;
  }
  return 0;
}
