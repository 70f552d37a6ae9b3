/*
 * Writes the drawn pictures into their two folders, then the Qt resource collection that lists the
 * resource ones. WritePictures creates both folders, writes each image as PNG or BMP by its home
 * through WriteImage and stops at the first failure; ResourceCollection builds the .qrc text that
 * is saved last.
 */
#include "tools/kvart/picture_files.h"

#include <QDir>
#include <QImageWriter>
#include <QSaveFile>

namespace kv::art {

QString ResourceCollection(const std::vector<Picture>& pictures) {
  QString text = "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n  <qresource prefix=\"/bitmaps\">\n";
  for (const Picture& picture : pictures) {
    // Program-folder pictures are left out of the collection; they are written as BMP files
    // instead.
    if (picture.home != PictureHome::Resources) continue;
    const QString file = picture.name + ".png";
    text += "    <file>" + file + "</file>\n";
    // Each alias adds one more entry that names the same PNG, so the picture can also be found
    // under the alias.
    for (const QString& alias : picture.aliases) {
      text += "    <file alias=\"" + alias + ".png\">" + file + "</file>\n";
    }
  }
  text += "  </qresource>\n</RCC>\n";
  return text;
}

namespace {

QString WriteImage(const QImage& image, const QString& path, const char* format) {
  QImageWriter writer(path, format);
  if (!writer.write(image)) return path + ": " + writer.errorString();
  return {};
}

}  // namespace

QString WritePictures(const std::vector<Picture>& pictures, const QString& resourceFolder,
                      const QString& collectionFile, const QString& programFolder) {
  for (const QString& folder : {resourceFolder, programFolder}) {
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) return folder + ": cannot create the folder";
  }
  for (const Picture& picture : pictures) {
    const bool inResources = picture.home == PictureHome::Resources;
    const QString path = inResources ? QDir(resourceFolder).filePath(picture.name + ".png")
                                     : QDir(programFolder).filePath(picture.name + ".bmp");
    const QString error = WriteImage(picture.image, path, inResources ? "png" : "bmp");
    if (!error.isEmpty()) return error;
  }
  // QSaveFile only replaces the file on commit, so a failed write leaves no half-written
  // collection behind.
  QSaveFile collection(QDir(resourceFolder).filePath(collectionFile));
  if (!collection.open(QIODevice::WriteOnly)) return collection.fileName() + ": " + collection.errorString();
  collection.write(ResourceCollection(pictures).toUtf8());
  if (!collection.commit()) return collection.fileName() + ": " + collection.errorString();
  return {};
}

}  // namespace kv::art
