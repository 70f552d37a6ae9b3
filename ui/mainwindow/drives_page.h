#pragma once
// The Drives page (tab 0) and the resource list it edits. The page shows the
// drive list and the folder tree with the buttons that add the tree's folder
// or a file to the resource list (imgLBox2), remove the selected resources,
// and open the path editor; it also carries the schedule's toggle
// (SpeedButton6 and Label6, whose behaviour is the schedule's). The resource
// list stands in the window's frame, beside the pages, where the window places
// it; it is made and edited here.

#include <QPixmap>
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

#include "ui/mainwindow/page_services.h"

class QComboBox;
class QLabel;
class QToolButton;

namespace kv {

class DirectoryListBox;
class PictureBox;
class TimgLBox;

class DrivesPage : public QWidget {
  Q_OBJECT

 public:
  explicit DrivesPage(const PageServices& services, QWidget* parent = nullptr);

  TimgLBox* ResourceList() const { return imgLBox2_; }  // imgLBox2
  QToolButton* SpeedButton6() const { return speedButton6_; }
  QComboBox* DriveComboBox1() const { return driveComboBox1_; }

  // The ResourceList's entries.
  std::vector<std::string> ResourceEntries() const;
  void SetResourceEntries(const std::vector<std::string>& entries);

  // The drive list: the mount points, in path order; "/" when there are none.
  void SetDrives(std::vector<std::string> mountPoints);
  std::vector<std::string> Drives() const;

  // The pictures for the screen's colour depth: the folder tree's (also the
  // resource list's and Image2's) and the page's background; the lists white,
  // or the drive list black, where the depth asks for it.
  void SetPictures(const QPixmap& folderTree, const QPixmap& background, bool darkDriveList, bool whiteLists);
  void ReleasePictures();

  // A Label6 caption longer than 10 characters is drawn smaller and plain.
  void ApplyLabel6Font();
  // On showing: the folder tree goes to the root of the current drive.
  void ShowRootOfCurrentDrive();

  const QString& LastEditedPath() const { return lastEditedPath_; }

  // Add the folder tree's folder; remove the selected resources; add a file;
  // the path editor.
  void SpeedButton3Click();
  void SpeedButton4Click();
  void SpeedButton5Click();
  void SpeedButton14Click();

 private:
  // The drive list follows the folder the tree is in.
  void SyncDriveList(const QString& folder);

  const PageServices& services_;
  QString lastEditedPath_;  // LastEditedPath: the text last accepted in the path editor

  TimgLBox* imgLBox2_ = nullptr;
  PictureBox* image9_ = nullptr;
  QComboBox* driveComboBox1_ = nullptr;
  DirectoryListBox* directoryListBox1_ = nullptr;
  QLabel* label20_ = nullptr;
  QToolButton* speedButton3_ = nullptr;
  QToolButton* speedButton4_ = nullptr;
  QToolButton* speedButton5_ = nullptr;
  QToolButton* speedButton14_ = nullptr;
  QToolButton* speedButton6_ = nullptr;
  QLabel* label6_ = nullptr;
  PictureBox* image2_ = nullptr;
};

}  // namespace kv
