#pragma once

#include <QListWidget>
#include <QPixmap>
#include <QString>

namespace kv {

// The folder list of the Drives page and the installer: the current folder's
// path from the root down, one item per folder with an open-folder icon, then
// the folders inside it with a closed-folder icon, each indented by its depth.
// Activating an item (double click, Enter) makes it the current folder.
// Folders whose names begin with "." are hidden, as everywhere in the program.
//
// GNDImage is a background picture shared with the form that loads it: items
// that are not selected show their row of it, and the area below the items is
// covered with it. Without GNDImage the list looks like any other.
class DirectoryListBox : public QListWidget {
  Q_OBJECT
  Q_PROPERTY(QPixmap GNDImage READ GNDImage WRITE setGNDImage)
  Q_PROPERTY(int ItemHeight READ ItemHeight WRITE setItemHeight)

 public:
  explicit DirectoryListBox(QWidget* parent = nullptr);

  // The current folder as an absolute path without a trailing "/" (the root
  // is "/"). Empty until a folder is set.
  const QString& Directory() const { return directory_; }

  // Makes path (made absolute and clean) the current folder and lists it
  // again. Returns false, changing nothing, when path is not a folder.
  bool setDirectory(const QString& path);

  const QPixmap& GNDImage() const { return gndImage_; }
  void setGNDImage(const QPixmap& picture);

  int ItemHeight() const { return itemHeight_; }
  void setItemHeight(int height);

  // The folder an item stands for.
  QString folderOf(int index) const;

 signals:
  void directoryChanged(const QString& directory);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void fillItems();
  void addFolderItem(const QString& name, const QString& path, int depth, bool open);
  void drawItem(QPainter& canvas, const QStyleOptionViewItem& option, int index);

  QString directory_;
  QPixmap gndImage_;
  int itemHeight_ = 18;
};

}  // namespace kv
