#pragma once

// Writing the pictures out for the build: resource pictures as PNG files with
// a Qt resource collection (.qrc) that lists them under the prefix /bitmaps,
// program-folder pictures as BMP files.

#include <QString>
#include <vector>

#include "tools/kvart/catalogue.h"

namespace kv::art {

// The .qrc text for the resource pictures; file paths are relative to the
// folder the .qrc is written to.
QString ResourceCollection(const std::vector<Picture>& pictures);

// Writes every picture and, last, `collectionFile` in `resourceFolder` (so the
// collection only appears once all its pictures have). Returns an empty text
// on success, else what went wrong.
QString WritePictures(const std::vector<Picture>& pictures, const QString& resourceFolder,
                      const QString& collectionFile, const QString& programFolder);

}  // namespace kv::art
