#pragma once
// The update page (tab 4): the state of the connection to the update server,
// the bytes of the upgrade archive received with a progress bar, the server's
// messages (memo6, hidden until the first login), and the Connect and Close
// buttons. Its texts, and the lines the upgrade adds, come from the catalogue
// in the window's language.
//
// The page is a view: the upgrade itself (update/upgrade) drives its controls
// through the UpdatePage interface. The page owns the program's one FtpSession
// and the Upgrade over it. Connect runs the whole upgrade on the user-interface
// thread, letting the window handle its events in every network wait, and
// holds the window's busy state (BusyState::Work::Update) meanwhile, so no scan
// or action starts under it; it does not start while the window is busy with
// other work. Close interrupts the current wait.

#include <QPixmap>
#include <QWidget>

#include "update/ftp/ftp_session.h"
#include "update/supportfile/support_file.h"
#include "update/upgrade/update_page.h"
#include "update/upgrade/upgrade_run.h"
#include "ui/mainwindow/page_services.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace kv {

class PictureBox;
class StepBar;

class UpdateNotebookPage : public QWidget, private UpdatePage {
  Q_OBJECT

 public:
  static constexpr const char* kSetupErrorBox = "SetupError";  // object name of the error box

  // `updateKey`: the key the support file must be signed with.
  UpdateNotebookPage(const PageServices& services, const UpdatePublicKey& updateKey, QWidget* parent = nullptr);

  void SetBackground(const QPixmap& picture);
  // A scan run keeps ConnectBTN disabled for its length; so does the upgrade.
  void SetConnectEnabled(bool enabled) override;

  // The handlers of ConnectBTN and Closebtn.
  void ConnectBTNClick();
  void ClosebtnClick();

  bool Running() const { return upgrade_.Running(); }
  // Ends a running upgrade as soon as it can: the current network wait and
  // every one after it are interrupted until the run is over (the window is
  // closing). Nothing is left half-unpacked: the run stops at its next check.
  void StopRun();

 private:
  // UpdatePage: the upgrade's view of the controls.
  void SetCloseEnabled(bool enabled) override;
  void SetConnectionText(const std::string& text) override;
  void SetSizeText(const std::string& text) override;
  void ShowMemo() override;
  void ClearMemo() override;
  void AddMemoLine(const std::string& line) override;
  void SetMemoText(const std::string& text) override;
  void SetBarMax(int max) override;
  void SetBarProgress(int progress) override;
  void ShowErrorBox(const std::string& text, const std::string& caption) override;
  bool ProcessEvents() override;

  const PageServices& services_;
  const UpdatePublicKey updateKey_;
  // The program's one session; the upgrade refers to it and goes first.
  FtpSession session_;
  Upgrade upgrade_{session_, *this};
  bool stopRequested_ = false;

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
