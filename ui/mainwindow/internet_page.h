#pragma once
// The Internet page (tab 2) and internet mode. The page holds the list of
// download folders (imgLBox3) with the buttons that add and remove folders,
// and the mode's toggle SpeedButton7, which the menu item ModalitInternet1
// follows. While the mode is on, the first eleven folders are watched; the
// window's timer polls the watches and asks for a scan of a folder that
// changed.

#include <QPixmap>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "platform/mounts/mounts.h"
#include "session/internet/watch_table.h"
#include "ui/mainwindow/page_services.h"

class QAction;
class QPushButton;
class QTimer;
class QToolButton;

namespace kv {

class PictureBox;
class TimgLBox;

// What internet mode works with, besides the page services.
struct InternetPageSources {
  WatchTable& Watches;                // the window's: the system-area check drains it too
  QAction* ModalitInternet1 = nullptr;  // the menu item, checked exactly when the mode is on
  QTimer* Timer1 = nullptr;           // held while the watches change
  std::function<std::vector<MountPoint>()> ReadMounts;  // tells drive roots apart
  std::function<std::vector<std::string>()> Drives;     // offered by the folder dialog
};

class InternetPage : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* kDownloadListPicture = "40.bmp";

  InternetPage(const PageServices& services, InternetPageSources sources, QWidget* parent = nullptr);

  std::vector<std::string> DownloadFolderEntries() const;
  void SetDownloadFolderEntries(const std::vector<std::string>& entries);

  // The mode as read at start (the toggle and the menu item), and as it is.
  void SetModeOn(bool on);
  bool ModeOn() const;

  void SetBackground(const QPixmap& picture);
  // "40.bmp" from the program folder; a picture that cannot be loaded is
  // reported in the error box and the list goes on without it.
  void LoadDownloadListPicture();
  void ReleasePictures();
  // Repaints the list (the page has come to the front).
  void RepaintList();

  // On the window's first showing: the mode starts when it is on and no
  // folder is watched yet.
  void StartWhenShown();

  // The one handler of SpeedButton7 and ModalitInternet1: the menu flips the
  // toggle; then the watches start or stop.
  void ModalitInternet1Click(bool fromMenu);
  // Add a download folder; remove the selected ones. While the mode is on
  // the watches follow the list.
  void BitBtn1Click();
  void BitBtn2Click();

  // The timer's poll (PollDownloadFolders): at most one request per tick.
  void PollDownloadFolders(const FolderScanPoster& post);

 private:
  void StartWatching();
  void StopWatching();

  const PageServices& services_;
  InternetPageSources sources_;
  QPixmap downloadListPicture_;

  PictureBox* image11_ = nullptr;
  QToolButton* speedButton7_ = nullptr;
  TimgLBox* imgLBox3_ = nullptr;
  QPushButton* bitBtn1_ = nullptr;
  QPushButton* bitBtn2_ = nullptr;
};

}  // namespace kv
