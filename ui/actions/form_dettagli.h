#pragma once

#include <QDialog>
#include <QString>
#include <string>
#include <vector>

#include "ui/actions/action_services.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace kv {

class DirectoryListBox;

// TFormDettagli: asks for the destination folder of a copy or a move. A drive
// list (the mounted file systems) is linked to a folder list: choosing a drive
// shows its root, and the drive list follows the folder the list is in. The
// dialog ends with 1 (OK) or 2 (cancel, Escape, or the window closed).
class TFormDettagli : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kModalOk = 1;
  static constexpr int kModalCancel = 2;

  // `drives` are the mount points offered; `startFolder` is listed first (the
  // root when it is not a folder).
  TFormDettagli(const MessageTextSource& messageText, std::vector<std::string> drives, const QString& startFolder,
                QWidget* parent = nullptr);

  // The folder chosen: the one highlighted in the folder list (the listed
  // folder itself until another is highlighted), with "/" added when it does
  // not end with one.
  std::string DestinationFolder() const;

  QLabel* Label1() const { return label1_; }
  QLabel* Label2() const { return label2_; }
  QComboBox* DriveComboBox1() const { return driveComboBox1_; }
  DirectoryListBox* DirectoryListBox1() const { return directoryListBox1_; }
  QPushButton* Button1() const { return button1_; }
  QPushButton* Button2() const { return button2_; }

  void Button1Click();
  void Button2Click();
  // Escape (27) cancels, whichever control has the focus.
  void FormKeyDown(int key);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  // Closing the window is a cancel.
  void reject() override;

 private:
  void FormCreate(const MessageTextSource& messageText);
  void DriveComboBox1Change(int index);
  void FolderChanged(const QString& folder);
  // The drive the folder lies on: the longest mount point above it.
  int DriveIndexOf(const QString& folder) const;
  QString HighlightedFolder() const;

  std::vector<std::string> drives_;

  QLabel* label2_ = nullptr;
  QLabel* label1_ = nullptr;
  QComboBox* driveComboBox1_ = nullptr;
  DirectoryListBox* directoryListBox1_ = nullptr;
  QPushButton* button1_ = nullptr;
  QPushButton* button2_ = nullptr;
};

}  // namespace kv
