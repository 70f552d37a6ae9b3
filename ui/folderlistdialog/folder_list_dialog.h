#pragma once
// TFolderList ("Internet Download"), the dialog in which the user picks a
// download folder for internet mode: a drive list (the mounted file systems)
// linked to a folder tree, and the current folder shown on a sunken panel.
//
// The folder chosen is the tree's own current folder, in full. The panel
// shows it shortened when it is wider than the panel, and that shortened
// text is never taken for the folder.

#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue_record.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace kv {

class DirectoryListBox;

struct FolderListServices {
  // The display text (UTF-8) of a catalogue message.
  std::function<std::string(MessageNumber)> MessageText;
  // The drives of DriveComboBox1: the mount points a user can scan.
  std::vector<std::string> Drives;
  // The folder the tree starts at; empty or gone: the user's home folder.
  std::string StartFolder;
  // Shows a dialog modally and returns its result; empty: QDialog::exec.
  std::function<int(QDialog& dialog)> RunModal;
};

class TFolderList : public QDialog {
  Q_OBJECT

 public:
  explicit TFolderList(FolderListServices services, QWidget* parent = nullptr);

  // The tree's current folder (no trailing "/" but for the root).
  std::string Folder() const;

  void BitBtn1Click();  // cancel
  void BitBtn2Click();  // OK
  // Escape gives the cancel result, whichever control has the focus.
  void FormKeyDown(int key);

  QComboBox* DriveComboBox1() const { return driveComboBox1_; }
  DirectoryListBox* DirectoryListBox1() const { return directoryListBox1_; }
  QLabel* DirName() const { return dirName_; }

  void reject() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void FormCreate();
  void CreateControls();
  void DirectoryChanged();
  void ShowDirName();

  FolderListServices services_;
  QLabel* label1_ = nullptr;
  QComboBox* driveComboBox1_ = nullptr;
  DirectoryListBox* directoryListBox1_ = nullptr;
  QLabel* dirName_ = nullptr;
  QPushButton* bitBtn1_ = nullptr;
  QPushButton* bitBtn2_ = nullptr;
};

// BitBtn1Click of the Internet page: shows the dialog; the folder chosen on
// OK, nullopt on cancel.
std::optional<std::string> ChooseDownloadFolder(const FolderListServices& services, QWidget* parent = nullptr);

}  // namespace kv
