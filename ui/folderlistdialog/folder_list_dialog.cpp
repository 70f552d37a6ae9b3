/*
 * Builds the download-folder dialog by hand: a caption label, a sunken panel showing the current
 * folder, a drive combo box, a folder tree, and cancel and OK buttons. The tree holds the chosen
 * folder. When its folder changes, the combo moves to the drive holding it and the panel text is
 * elided again. Picking a drive only points the tree at that drive's path. Control texts come from
 * the catalogue through each control's Tag property, applied by FormCreate once the controls
 * exist. ChooseDownloadFolder runs the dialog through the injected runner or exec and reads Folder
 * only on the OK result.
 */
#include "ui/folderlistdialog/folder_list_dialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "catalogue/message_numbers.h"
#include "ui/scheduledialog/modal_result.h"
#include "controls/imagelistbox/directory_list_box.h"

namespace kv {

namespace {

// The dialog keeps this size, and every control below is placed at absolute pixel positions that
// fit it.
constexpr int kClientWidth = 262;
constexpr int kClientHeight = 255;
// Dynamic property holding a catalogue message number; FormCreate sets the text of each child
// carrying a positive one.
constexpr const char* kTagProperty = "Tag";

// Decodes a path in the local file name encoding; Folder encodes it back the same way with
// encodeName.
QString FromLocalPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

// The drive holding `folder`: the longest drive path that is `folder` or one
// of its parents; -1 when none is.
int DriveOf(const std::vector<std::string>& drives, const std::string& folder) {
  int best = -1;
  std::size_t bestLength = 0;
  for (std::size_t i = 0; i < drives.size(); ++i) {
    std::string drive = drives[i];
    // Dropping a trailing slash (but never from the root) makes "/mnt/" behave like "/mnt".
    if (drive.size() > 1 && drive.back() == '/') drive.pop_back();
    // The root holds every folder, and the appended "/" keeps "/mnt" from holding "/mntx".
    const bool holds = folder == drive || drive == "/" || folder.starts_with(drive + "/");
    // The longest match wins, and on a tie the earlier drive stays. With drives "/" and
    // "/media/usb", folder "/media/usb/docs" gives the second, since 10 characters beat 1.
    if (holds && (best < 0 || drive.size() > bestLength)) {
      best = static_cast<int>(i);
      bestLength = drive.size();
    }
  }
  return best;
}

}  // namespace

TFolderList::TFolderList(FolderListServices services, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), services_(std::move(services)) {
  setObjectName("FolderList");
  setWindowTitle(QStringLiteral("Internet Download"));
  setFixedSize(kClientWidth, kClientHeight);
  CreateControls();
  // FormCreate must follow CreateControls because it finds the controls to label by walking the
  // children.
  FormCreate();

  // A start folder that is gone falls back to the home folder, then the root.
  for (const QString& start : {FromLocalPath(services_.StartFolder), QDir::homePath(), QDir::rootPath()}) {
    if (directoryListBox1_->setDirectory(start)) break;
  }
}

void TFolderList::CreateControls() {
  label1_ = new QLabel(this);
  label1_->setObjectName("Label1");
  // Only the message number is stored here; FormCreate fills in the visible text.
  label1_->setProperty(kTagProperty, msg::kCurrentFolderLabel);
  label1_->setGeometry(8, 6, 246, 18);

  dirName_ = new QLabel(this);
  dirName_->setObjectName("DirName");
  dirName_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  dirName_->setGeometry(8, 26, 246, 22);

  driveComboBox1_ = new QComboBox(this);
  driveComboBox1_->setObjectName("DriveComboBox1");
  driveComboBox1_->setGeometry(8, 54, 246, 22);
  // Items follow Drives order, so a combo index is an index into services_.Drives, which
  // DirectoryChanged relies on.
  for (const std::string& drive : services_.Drives) driveComboBox1_->addItem(FromLocalPath(drive));

  directoryListBox1_ = new DirectoryListBox(this);
  directoryListBox1_->setObjectName("DirectoryListBox1");
  directoryListBox1_->setGeometry(8, 82, 246, 128);

  // Enter belongs to the folder tree (it opens a folder), so no button is
  // the default.
  bitBtn1_ = new QPushButton(this);
  bitBtn1_->setObjectName("BitBtn1");
  bitBtn1_->setProperty(kTagProperty, msg::kCancel);
  bitBtn1_->setAutoDefault(false);
  bitBtn1_->setGeometry(46, 220, 80, 27);
  bitBtn2_ = new QPushButton(this);
  bitBtn2_->setObjectName("BitBtn2");
  bitBtn2_->setProperty(kTagProperty, msg::kOk);
  bitBtn2_->setAutoDefault(false);
  bitBtn2_->setGeometry(136, 220, 80, 27);

  // activated fires only on a user choice, not on setCurrentIndex, so DirectoryChanged moving the
  // combo does not feed back into the tree.
  connect(driveComboBox1_, &QComboBox::activated, this, [this](int index) {
    directoryListBox1_->setDirectory(driveComboBox1_->itemText(index));
  });
  connect(directoryListBox1_, &DirectoryListBox::directoryChanged, this, [this] { DirectoryChanged(); });
  connect(bitBtn1_, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(bitBtn2_, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
}

void TFolderList::FormCreate() {
  for (QWidget* control : findChildren<QWidget*>()) {
    const int tag = control->property(kTagProperty).toInt();
    // Controls without the property give 0 from toInt and are skipped; with no MessageText, every
    // control is skipped.
    if (tag <= 0 || !services_.MessageText) continue;
    const QString text = QString::fromStdString(services_.MessageText(static_cast<MessageNumber>(tag)));
    if (auto* label = qobject_cast<QLabel*>(control)) label->setText(text);
    if (auto* button = qobject_cast<QAbstractButton*>(control)) button->setText(text);
  }
}

// Reads the tree's full directory, never the elided panel text.
std::string TFolderList::Folder() const { return QFile::encodeName(directoryListBox1_->Directory()).toStdString(); }

void TFolderList::DirectoryChanged() {
  // When the folder lies on no listed drive, DriveOf returns -1, which clears the combo's
  // selection.
  driveComboBox1_->setCurrentIndex(DriveOf(services_.Drives, Folder()));
  ShowDirName();
}

void TFolderList::ShowDirName() {
  // Keeps 4 pixels of slack inside the frame; resizeEvent calls this again so the elision follows
  // the panel width.
  const int room = dirName_->contentsRect().width() - 4;
  dirName_->setText(dirName_->fontMetrics().elidedText(directoryListBox1_->Directory(), Qt::ElideMiddle, room));
  // The tooltip carries the full path whenever the panel shows it shortened.
  dirName_->setToolTip(directoryListBox1_->Directory());
}

void TFolderList::BitBtn1Click() { done(kModalCancel); }

void TFolderList::BitBtn2Click() { done(kModalOk); }

void TFolderList::FormKeyDown(int key) {
  if (key == Qt::Key_Escape) done(kModalCancel);
}

// Closing the window or pressing Escape ends the dialog with kModalCancel, the value
// ChooseDownloadFolder tests against.
void TFolderList::reject() { done(kModalCancel); }

void TFolderList::keyPressEvent(QKeyEvent* event) {
  // Escape is caught before QDialog's own handling; every other key, Enter included, goes to the
  // base class and on to the tree.
  if (event->key() == Qt::Key_Escape) {
    FormKeyDown(event->key());
    return;
  }
  QDialog::keyPressEvent(event);
}

void TFolderList::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  ShowDirName();
}

std::optional<std::string> ChooseDownloadFolder(const FolderListServices& services, QWidget* parent) {
  // The dialog lives on the stack, so Folder is read before it is destroyed on return.
  TFolderList dialog(services, parent);
  const int result = services.RunModal ? services.RunModal(dialog) : dialog.exec();
  // Any result other than kModalOk, from exec or from a runner, counts as cancel.
  if (result != kModalOk) return std::nullopt;
  return dialog.Folder();
}

}  // namespace kv
