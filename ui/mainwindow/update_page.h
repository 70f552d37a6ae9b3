#pragma once
// The update page (tab 4): the state of the connection to the update server,
// the kilobytes received with a progress bar, the server's messages (memo6,
// hidden until there are some), and the Connect and Close buttons. Its texts
// are its own, not the catalogue's. The page holds its controls; the upgrade
// that drives them belongs here too, holding the window's busy state
// (BusyState::Work::Update) while it runs and not starting while the window is
// busy.

#include <QPixmap>
#include <QWidget>

#include "ui/mainwindow/page_services.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace kv {

class PictureBox;
class StepBar;

class UpdatePage : public QWidget {
  Q_OBJECT

 public:
  explicit UpdatePage(const PageServices& services, QWidget* parent = nullptr);

  void SetBackground(const QPixmap& picture);
  // A scan run keeps ConnectBTN disabled for its length.
  void SetConnectEnabled(bool enabled);

 private:
  const PageServices& services_;
  PictureBox* image12_ = nullptr;
  QLabel* label8_ = nullptr;
  QLabel* label9_ = nullptr;
  QLabel* ftpConnection_ = nullptr;
  QLabel* label16_ = nullptr;
  QLabel* ftpsizelabel_ = nullptr;
  StepBar* progressbar1_ = nullptr;
  QWidget* shape6_ = nullptr;
  QPlainTextEdit* memo6_ = nullptr;
  QPushButton* closebtn_ = nullptr;
  QPushButton* connectBTN_ = nullptr;
};

}  // namespace kv
