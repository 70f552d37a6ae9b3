#pragma once

// Every picture the two programs show, under the name they ask for it by.

#include <QImage>
#include <QString>
#include <QStringList>
#include <vector>

namespace kv::art {

enum class PictureHome {
  Resources,      // compiled into the programs, :/bitmaps/<name>.png
  ProgramFolder,  // a BMP file <name>.bmp beside the programs
};

struct Picture {
  QString name;
  QImage image;
  PictureHome home = PictureHome::Resources;
  QStringList aliases;  // further resource names for the same picture
};

std::vector<Picture> DrawEveryPicture();

}  // namespace kv::art
