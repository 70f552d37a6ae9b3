/*
 * Builds the Drives page over a stretched background picture: the drive list, the folder tree, a
 * label with the tree's current folder, and a fixed column of buttons with the schedule toggle
 * beneath them. Choosing a drive moves the tree to that drive. Each change of the tree's folder
 * updates the label and reselects the drive whose mount point holds the folder. The buttons put
 * the tree's folder or a chosen file into the resource list imgLBox2, delete its selected items,
 * or move the tree to a path typed in the path editor. The page keeps only a reference to the
 * PageServices it is given, so they must outlive it.
 */
#include "ui/mainwindow/drives_page.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "catalogue/message_numbers.h"
#include "controls/imagelistbox/directory_list_box.h"
#include "controls/imagelistbox/timg_lbox.h"
#include "controls/picturebox/picture_box.h"
#include "ui/mainwindow/list_entries.h"
#include "ui/mainwindow/new_controls.h"
#include "ui/mainwindow/path_editor.h"
#include "ui/mainwindow/window_texts.h"

namespace kv {
namespace {

// A Label6 caption counts as long past this many QString characters: "Usa Timer" has 9 and keeps
// its font.
constexpr int kLabel6LongCaption = 10;

// Background and text are set on every role a combo box or a list view paints its field, button
// face and text with, so one call serves the drive list and the folder tree alike.
void SetListColours(QWidget& widget, QColor background, QColor text) {
  QPalette colours = widget.palette();
  colours.setColor(QPalette::Base, background);
  colours.setColor(QPalette::Window, background);
  colours.setColor(QPalette::Button, background);
  colours.setColor(QPalette::Text, text);
  colours.setColor(QPalette::ButtonText, text);
  colours.setColor(QPalette::WindowText, text);
  widget.setPalette(colours);
}

}  // namespace

DrivesPage::DrivesPage(const PageServices& services, QWidget* parent) : QWidget(parent), services_(services) {
  setObjectName("Drives");

  // Made without a parent: it is not laid out on this page, since the window places it in its
  // frame.
  imgLBox2_ = Named(new TimgLBox, "imgLBox2");
  imgLBox2_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  SetHint(*imgLBox2_, msg::kHintResourceList);
  // The same drawing and text-span callbacks as imgLBox3, so both lists draw their text 16 pixels
  // in.
  imgLBox2_->setOnDrawItem(ListBox3DrawItem);
  imgLBox2_->setOnItemText(ListBox3ItemText);

  // Image9 parents every other control, so they all stand over its stretched picture.
  image9_ = Named(new PictureBox(PictureBox::Placement::Stretched, this), "Image9");
  driveComboBox1_ = Named(new QComboBox(image9_), "DriveComboBox1");
  SetHint(*driveComboBox1_, msg::kHintDriveList);
  directoryListBox1_ = Named(new DirectoryListBox(image9_), "DirectoryListBox1");
  directoryListBox1_->setSelectionMode(QAbstractItemView::SingleSelection);
  SetHint(*directoryListBox1_, msg::kHintFolderTree);
  label20_ = NewLabel("Label20", QString(), 0, image9_);
  label20_->setAutoFillBackground(true);
  SetHint(*label20_, msg::kHintCurrentFolder);

  // Image2 is the button column's backdrop, drawn from its top-left corner.
  image2_ = Named(new PictureBox(PictureBox::Placement::TopLeft, image9_), "Image2");
  speedButton3_ = NewSpeedButton("SpeedButton3", "Aggiungi ", msg::kAddFolderButton, msg::kHintAddFolder, image2_);
  speedButton4_ = NewSpeedButton("SpeedButton4", "Rimuovi ", msg::kRemoveResourcesButton, msg::kHintRemoveResources,
                                 image2_);
  speedButton5_ = NewSpeedButton("SpeedButton5", "Aggiungi file", msg::kAddFileButton, msg::kHintAddFile, image2_);
  speedButton14_ = NewSpeedButton("SpeedButton14", "I", 0, msg::kHintPathEditor, image2_);
  speedButton6_ = NewToggleButton("SpeedButton6", msg::kHintSchedule, image2_);
  label6_ = NewLabel("Label6", "Usa Timer", msg::kUseTimerLabel, image2_);
  SetTextColour(*label6_, QColor(kNavy));
  // Expanding across, so the four buttons share the column's whole width.
  for (QToolButton* button : {speedButton3_, speedButton4_, speedButton5_, speedButton14_})
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

  auto* schedule = new QHBoxLayout;
  schedule->addWidget(speedButton6_);
  schedule->addWidget(label6_, 1);
  auto* buttons = new QVBoxLayout(image2_);
  buttons->setContentsMargins(4, 4, 4, 4);
  buttons->addWidget(speedButton3_);
  buttons->addWidget(speedButton4_);
  buttons->addWidget(speedButton5_);
  buttons->addWidget(speedButton14_);
  buttons->addStretch(1);
  buttons->addLayout(schedule);
  // The design's 130 pixels, or as much as the captions need in the chosen
  // language and font (a long Label6 is drawn smaller first).
  image2_->setMinimumWidth(130);
  // Fixed across: the column keeps its size hint, never under 130, and the tree's column takes any
  // extra width.
  image2_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);

  // Column 0 holds the drive list over the tree, and the column of buttons fills column 1 beside
  // both. Label20 spans both columns below. Row 1 and column 0 stretch, so a larger window
  // enlarges only the tree.
  auto* grid = new QGridLayout(image9_);
  grid->setContentsMargins(6, 6, 6, 6);
  grid->addWidget(driveComboBox1_, 0, 0);
  grid->addWidget(directoryListBox1_, 1, 0);
  grid->addWidget(label20_, 2, 0, 1, 2);
  grid->addWidget(image2_, 0, 1, 2, 1);
  grid->setRowStretch(1, 1);
  grid->setColumnStretch(0, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(image9_);

  connect(speedButton3_, &QToolButton::clicked, this, &DrivesPage::SpeedButton3Click);
  connect(speedButton4_, &QToolButton::clicked, this, &DrivesPage::SpeedButton4Click);
  connect(speedButton5_, &QToolButton::clicked, this, &DrivesPage::SpeedButton5Click);
  connect(speedButton14_, &QToolButton::clicked, this, &DrivesPage::SpeedButton14Click);
  // activated comes only from the user's choice, so the setCurrentIndex in SyncDriveList does not
  // move the tree again.
  connect(driveComboBox1_, &QComboBox::activated, this,
          [this](int index) { directoryListBox1_->setDirectory(driveComboBox1_->itemText(index)); });
  connect(directoryListBox1_, &DirectoryListBox::directoryChanged, this, [this](const QString& folder) {
    label20_->setText(folder);
    SyncDriveList(folder);
  });
}

std::vector<std::string> DrivesPage::ResourceEntries() const { return EntriesOf(*imgLBox2_); }

void DrivesPage::SetResourceEntries(const std::vector<std::string>& entries) { SetEntries(*imgLBox2_, entries); }

// Taken by value so the copy can be sorted. The sort is bytewise, and a path sorts before the
// longer paths it begins: {"/media/usb", "/", "/home"} becomes "/", "/home", "/media/usb".
void DrivesPage::SetDrives(std::vector<std::string> mountPoints) {
  // In path order, as drive letters are listed: the root comes first.
  std::sort(mountPoints.begin(), mountPoints.end());
  // The list is never left empty, so there is always a root for ShowRootOfCurrentDrive and
  // SyncDriveList.
  if (mountPoints.empty()) mountPoints.push_back("/");
  // Cleared first: each call replaces the list rather than adding to it.
  driveComboBox1_->clear();
  for (const std::string& drive : mountPoints) driveComboBox1_->addItem(QString::fromStdString(drive));
}

std::vector<std::string> DrivesPage::Drives() const {
  std::vector<std::string> drives;
  for (int i = 0; i < driveComboBox1_->count(); ++i) drives.push_back(driveComboBox1_->itemText(i).toStdString());
  return drives;
}

// The folder-tree picture goes to three controls: the tree, the resource list and the button
// column.
void DrivesPage::SetPictures(const QPixmap& folderTree, const QPixmap& background, bool darkDriveList,
                             bool whiteLists) {
  directoryListBox1_->setGNDImage(folderTree);
  imgLBox2_->setBackgroundPicture(folderTree);
  image2_->SetPicture(folderTree);
  image9_->SetPicture(background);
  if (darkDriveList) SetListColours(*driveComboBox1_, Qt::black, Qt::white);
  // Applied after the dark setting, so when both flags are set the drive list ends white on black
  // text. With neither flag set, the palettes stay as they were.
  if (whiteLists) {
    SetListColours(*driveComboBox1_, Qt::white, Qt::black);
    SetListColours(*directoryListBox1_, Qt::white, Qt::black);
  }
}

// Clears the three users of the folder-tree picture; Image9's background is kept.
void DrivesPage::ReleasePictures() {
  directoryListBox1_->setGNDImage(QPixmap());
  imgLBox2_->setBackgroundPicture(QPixmap());
  image2_->SetPicture(QPixmap());
}

// The caption is read as it stands when called, so the translated text must already be in place. A
// caption of 15 characters gets an 8-point plain font. A short one is left alone, and an earlier
// reduction is never undone.
void DrivesPage::ApplyLabel6Font() {
  if (label6_->text().size() <= kLabel6LongCaption) return;
  QFont font = label6_->font();
  font.setPointSize(8);
  font.setBold(false);
  font.setItalic(false);
  font.setUnderline(false);
  font.setStrikeOut(false);
  label6_->setFont(font);
}

void DrivesPage::ShowRootOfCurrentDrive() {
  const QString drive = driveComboBox1_->currentText();
  // With no drive listed or selected the tree goes to "/".
  directoryListBox1_->setDirectory(drive.isEmpty() ? QStringLiteral("/") : drive);
}

void DrivesPage::SpeedButton3Click() {
  // The tree's folder as file-system bytes; an empty one adds nothing.
  std::string folder = FileSystemPath(directoryListBox1_->Directory());
  if (folder.empty()) return;
  // Folders enter the list ending in '/': "/home/user" becomes "/home/user/", and "/" stays as it
  // is. AddListEntry then drops it if that exact entry is already listed.
  if (folder.back() != '/') folder += '/';
  AddListEntry(*imgLBox2_, folder);
}

void DrivesPage::SpeedButton4Click() {
  while (!imgLBox2_->selectedItems().isEmpty()) delete imgLBox2_->selectedItems().front();
  // The list is owner-drawn, so its viewport is repainted at once.
  imgLBox2_->viewport()->update();
}

void DrivesPage::SpeedButton5Click() {
  QFileDialog openDialog1(this);
  openDialog1.setObjectName("OpenDialog1");
  // One file that must exist.
  openDialog1.setFileMode(QFileDialog::ExistingFile);
  openDialog1.setAcceptMode(QFileDialog::AcceptOpen);
  // The file is looked for where the user is in the folder tree, not in
  // whatever folder the program was started from.
  if (!directoryListBox1_->Directory().isEmpty()) openDialog1.setDirectory(directoryListBox1_->Directory());
  // Run through the page services' interaction, not exec(), so the dialog can be scripted. A
  // cancel adds nothing.
  if (services_.Interaction.RunModal(openDialog1) != QDialog::Accepted) return;
  // ChosenFile gives nothing for an empty selection; AddListEntry drops duplicates and paths with
  // line breaks.
  if (const std::optional<std::string> file = ChosenFile(openDialog1)) AddListEntry(*imgLBox2_, *file);
}

void DrivesPage::SpeedButton14Click() {
  TForm3 form3([this](MessageNumber number) { return services_.Text(number); }, services_.ColourDepth,
               services_.LoadPicture, this);
  // The editor opens with the last accepted path.
  form3.Edit1()->setText(lastEditedPath_);
  if (services_.Interaction.RunModal(form3) != QDialog::Accepted) return;
  const QString path = form3.Edit1()->text();
  // A cancel or an empty text leaves both the remembered path and the tree unchanged.
  if (path.isEmpty()) return;
  lastEditedPath_ = path;
  // Paths keep their case here: the file system tells cases apart.
  directoryListBox1_->setDirectory(path);
}

// Picks the longest mount point that holds the folder. With drives "/", "/home" and
// "/home/user/usb", the folder "/home/user/usb/pics" matches all three (lengths 1, 5 and 14), and
// the last is chosen. The folder "/home2" matches only "/".
void DrivesPage::SyncDriveList(const QString& folder) {
  int best = -1;
  qsizetype bestLength = -1;
  for (int i = 0; i < driveComboBox1_->count(); ++i) {
    const QString drive = driveComboBox1_->itemText(i);
    // "/" holds every folder. Any other drive holds the folder it equals or any folder below it
    // plus '/', so "/home" does not claim "/home2".
    const bool holds = drive == "/" || folder == drive || folder.startsWith(drive.endsWith('/') ? drive : drive + '/');
    if (holds && drive.size() > bestLength) {
      best = i;
      bestLength = drive.size();
    }
  }
  // With nothing matched (an empty list) the selection is left as it is.
  if (best >= 0) driveComboBox1_->setCurrentIndex(best);
}

}  // namespace kv
