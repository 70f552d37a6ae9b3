/*
 * Builds the dialog that asks for a destination folder. It shows a caption, a panel naming the
 * highlighted folder, a folder list, a drive box, and Cancel and OK buttons. The drive box and the
 * folder list are kept in step. Choosing a drive lists that drive's root. Each folder change
 * selects the drive whose mount point is the longest one above that folder. The panel and
 * DestinationFolder both follow the highlighted row. Cancel, Escape and closing end the dialog
 * with 2; OK ends it with 1.
 */
#include "ui/actions/form_dettagli.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "catalogue/message_numbers.h"
#include "controls/imagelistbox/directory_list_box.h"

namespace kv {

namespace {

// Escape's character code, which keyPressEvent passes to FormKeyDown.
constexpr int kEscapeKey = 27;

QString Utf8(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

TFormDettagli::TFormDettagli(const MessageTextSource& messageText, std::vector<std::string> drives,
                             const QString& startFolder, QWidget* parent)
    : QDialog(parent, Qt::Tool), drives_(std::move(drives)) {
  setObjectName("FormDettagli");
  label2_ = new QLabel(this);
  auto* panel1 = new QFrame(this);
  panel1->setFrameShape(QFrame::Panel);
  panel1->setFrameShadow(QFrame::Sunken);
  label1_ = new QLabel(panel1);
  label1_->setTextFormat(Qt::PlainText);
  auto* panelLayout = new QHBoxLayout(panel1);
  panelLayout->setContentsMargins(4, 2, 4, 2);
  panelLayout->addWidget(label1_);

  directoryListBox1_ = new DirectoryListBox(this);
  driveComboBox1_ = new QComboBox(this);
  // The items are added in the order of drives_, so combo index i is drives_[i].
  // DriveComboBox1Change and DriveIndexOf rely on this.
  for (const std::string& drive : drives_) driveComboBox1_->addItem(Utf8(drive));

  button1_ = new QPushButton(this);
  button2_ = new QPushButton(this);
  // Enter in the folder list opens a folder; it must not end the dialog.
  button1_->setAutoDefault(false);
  button2_->setAutoDefault(false);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(button1_);
  buttons->addWidget(button2_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label2_);
  layout->addWidget(panel1);
  layout->addWidget(directoryListBox1_, 1);
  layout->addWidget(driveComboBox1_);
  layout->addLayout(buttons);
  resize(320, 360);

  connect(button1_, &QPushButton::clicked, this, &TFormDettagli::Button1Click);
  connect(button2_, &QPushButton::clicked, this, &TFormDettagli::Button2Click);
  // activated fires only when the user picks a drive. The setCurrentIndex calls in FolderChanged
  // and DriveComboBox1Change therefore do not come back here.
  connect(driveComboBox1_, &QComboBox::activated, this, &TFormDettagli::DriveComboBox1Change);
  connect(directoryListBox1_, &DirectoryListBox::directoryChanged, this, &TFormDettagli::FolderChanged);
  // The folder the panel names, and the one OK gives, is the highlighted one.
  connect(directoryListBox1_, &QListWidget::currentRowChanged, this,
          [this](int) { label1_->setText(HighlightedFolder()); });

  FormCreate(messageText);
  // When the start folder cannot be listed, the dialog opens on the root instead.
  if (!directoryListBox1_->setDirectory(startFolder)) directoryListBox1_->setDirectory(QStringLiteral("/"));
}

void TFormDettagli::FormCreate(const MessageTextSource& messageText) {
  label2_->setText(Utf8(messageText(msg::kDestinationFolderLabel)));
  button1_->setText(Utf8(messageText(msg::kCancel)));
  button2_->setText(Utf8(messageText(msg::kOk)));
}

QString TFormDettagli::HighlightedFolder() const {
  const int row = directoryListBox1_->currentRow();
  // The row is -1 while nothing is highlighted, and then the listed folder itself is used.
  return row >= 0 ? directoryListBox1_->folderOf(row) : directoryListBox1_->Directory();
}

std::string TFormDettagli::DestinationFolder() const {
  std::string folder = HighlightedFolder().toStdString();
  // "/home/a" becomes "/home/a/" and "/" stays "/". An empty path gives "/".
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

void TFormDettagli::Button1Click() { done(kModalCancel); }

void TFormDettagli::Button2Click() { done(kModalOk); }

void TFormDettagli::FormKeyDown(int key) {
  // Any other key is ignored.
  if (key == kEscapeKey) done(kModalCancel);
}

void TFormDettagli::reject() { done(kModalCancel); }

void TFormDettagli::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    FormKeyDown(kEscapeKey);
    // Accepting the event stops QDialog from handling Escape itself.
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TFormDettagli::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Centres the dialog on the available area of its screen each time it is shown. This is skipped
  // when no screen is known.
  if (const QScreen* display = screen()) move(display->availableGeometry().center() - rect().center());
}

void TFormDettagli::DriveComboBox1Change(int index) {
  // Guards the index before it is used in drives_.
  if (index < 0 || static_cast<std::size_t>(index) >= drives_.size()) return;
  // A drive that cannot be listed leaves the list where it was; the drive
  // list then shows that folder's drive again.
  if (!directoryListBox1_->setDirectory(Utf8(drives_[static_cast<std::size_t>(index)]))) {
    // DriveIndexOf returns -1 when no mount point is above the folder, and this clears the
    // selection.
    driveComboBox1_->setCurrentIndex(DriveIndexOf(directoryListBox1_->Directory()));
  }
}

void TFormDettagli::FolderChanged(const QString& folder) {
  label1_->setText(HighlightedFolder());
  // The panel shows the highlighted folder rather than `folder`, because a row may already be
  // highlighted.
  driveComboBox1_->setCurrentIndex(DriveIndexOf(folder));
}

int TFormDettagli::DriveIndexOf(const QString& folder) const {
  const std::string path = folder.toStdString();
  int best = -1;
  std::size_t bestLength = 0;
  for (std::size_t i = 0; i < drives_.size(); ++i) {
    std::string drive = drives_[i];
    while (drive.size() > 1 && drive.back() == '/') drive.pop_back();
    // "/" is above every path. Any other mount point must equal the path or be followed by "/":
    // "/mnt/usb" covers "/mnt/usb/a" but not "/mnt/usb2".
    const bool above = drive == "/" || path == drive || path.starts_with(drive + "/");
    // The longest mount point wins, and the first one wins a tie. With "/" and "/mnt/usb", the
    // folder "/mnt/usb/x" gets "/mnt/usb" (8 characters against 1).
    if (above && (best < 0 || drive.size() > bestLength)) {
      best = static_cast<int>(i);
      bestLength = drive.size();
    }
  }
  return best;
}

}  // namespace kv
