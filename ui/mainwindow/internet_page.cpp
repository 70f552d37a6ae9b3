/*
 * Builds the Internet page over a stretched background: a title, the mode toggle SpeedButton7 with
 * its label, the download-folder list imgLBox3, and buttons that add and remove folders. The
 * toggle holds the mode. ModalitInternet1Click copies it to the menu action, then starts or stops
 * the watches in the window's WatchTable, holding the window's timer while they change. While the
 * mode is on, adding or removing a folder stops the watches and starts them again over the new
 * list. LoadDownloadListPicture and ReleasePictures set and drop the list's background picture.
 */
#include "ui/mainwindow/internet_page.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "catalogue/message_numbers.h"
#include "controls/imagelistbox/timg_lbox.h"
#include "controls/picturebox/picture_box.h"
#include "platform/profile/profile_file.h"
#include "ui/folderlistdialog/folder_list_dialog.h"
#include "ui/mainwindow/list_entries.h"
#include "ui/mainwindow/new_controls.h"
#include "ui/mainwindow/window_texts.h"

namespace kv {

// ModalitInternet1 and Timer1 are used later without checks, so both must be set in `sources`.
InternetPage::InternetPage(const PageServices& services, InternetPageSources sources, QWidget* parent)
    : QWidget(parent), services_(services), sources_(std::move(sources)) {
  setObjectName("Internet");
  image11_ = Named(new PictureBox(PictureBox::Placement::Stretched, this), "Image11");

  // Label13 is not kept, since nothing changes it later.
  auto* label13 = NewLabel("Label13", "Internet", 0, image11_);
  label13->setFont(DesignFont("Arial", 24, true, QFont::SansSerif));
  SetTextColour(*label13, QColor(kNavy));
  speedButton7_ = NewToggleButton("SpeedButton7", msg::kHintInternetToggle, image11_);
  auto* label7 = NewLabel("Label7", "Attiva modalità internet", msg::kInternetModeLabel, image11_);
  SetTextColour(*label7, QColor(kNavy));
  auto* label14 = NewLabel("Label14", "Directory di download da controllare", msg::kDownloadFoldersLabel, image11_);
  SetTextColour(*label14, QColor(kNavy));
  imgLBox3_ = Named(new TimgLBox(image11_), "imgLBox3");
  imgLBox3_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  imgLBox3_->setOnDrawItem(ListBox3DrawItem);
  imgLBox3_->setOnItemText(ListBox3ItemText);
  bitBtn1_ = NewButton("BitBtn1", "Aggiungi", msg::kAddDownloadFolder, image11_);
  SetHint(*bitBtn1_, msg::kHintAddDownloadFolder);
  bitBtn2_ = NewButton("BitBtn2", "Rimuovi", msg::kRemoveDownloadFolders, image11_);
  SetHint(*bitBtn2_, msg::kHintRemoveDownloadFolders);

  auto* toggle = new QHBoxLayout;
  toggle->addWidget(speedButton7_);
  toggle->addWidget(label7, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(bitBtn1_);
  buttons->addWidget(bitBtn2_);
  buttons->addStretch(1);
  auto* content = new QVBoxLayout(image11_);
  content->addWidget(label13);
  content->addLayout(toggle);
  content->addWidget(label14);
  content->addWidget(imgLBox3_, 1);
  content->addLayout(buttons);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(image11_);

  // A click has already flipped the toggle, so fromMenu is false and the toggle's state is copied
  // to the menu.
  connect(speedButton7_, &QToolButton::clicked, this, [this] { ModalitInternet1Click(false); });
  connect(bitBtn1_, &QPushButton::clicked, this, &InternetPage::BitBtn1Click);
  connect(bitBtn2_, &QPushButton::clicked, this, &InternetPage::BitBtn2Click);
}

std::vector<std::string> InternetPage::DownloadFolderEntries() const { return EntriesOf(*imgLBox3_); }

void InternetPage::SetDownloadFolderEntries(const std::vector<std::string>& entries) {
  SetEntries(*imgLBox3_, entries);
}

// Sets both the toggle and the menu item without starting any watch: setChecked emits no click or
// trigger, and StartWhenShown starts the watches later.
void InternetPage::SetModeOn(bool on) {
  speedButton7_->setChecked(on);
  sources_.ModalitInternet1->setChecked(on);
}

bool InternetPage::ModeOn() const { return speedButton7_->isChecked(); }

void InternetPage::SetBackground(const QPixmap& picture) { image11_->SetPicture(picture); }

// ProgramFolder ends in "/", so the name is appended directly. A null pixmap is still passed to
// the list, which drops any picture it had.
void InternetPage::LoadDownloadListPicture() {
  // A missing or broken picture is reported as the platform reports a file
  // it cannot open; the window then goes on without it, since nothing after
  // this point depends on the picture (the list is drawn on its plain colour).
  const QString path = QString::fromStdString(services_.ProgramFolder + kDownloadListPicture);
  downloadListPicture_ = QPixmap(path);
  if (downloadListPicture_.isNull())
    services_.ShowError(QStringLiteral("Cannot load the picture \"%1\".").arg(path).toStdString());
  imgLBox3_->setBackgroundPicture(downloadListPicture_);
}

void InternetPage::ReleasePictures() {
  imgLBox3_->setBackgroundPicture(QPixmap());
  downloadListPicture_ = QPixmap();
}

void InternetPage::RepaintList() { imgLBox3_->viewport()->update(); }

void InternetPage::StartWhenShown() {
  // The check for no watches keeps a mode already started from being started twice.
  if (sources_.Watches.WatchCount() == 0 && ModeOn()) ModalitInternet1Click(false);
}

void InternetPage::ModalitInternet1Click(bool fromMenu) {
  // From the menu, the action has already flipped and the toggle is set to match. The next step
  // then copies the toggle back, which only matters for a click on the toggle.
  if (fromMenu) speedButton7_->setChecked(sources_.ModalitInternet1->isChecked());
  sources_.ModalitInternet1->setChecked(speedButton7_->isChecked());
  // The timer is held while the watches change, and started again only when
  // it ran before: toggling the mode during a scan must not restart the timer
  // that the scan stopped.
  const bool timerWasRunning = sources_.Timer1->isActive();
  sources_.Timer1->stop();
  if (speedButton7_->isChecked())
    StartWatching();
  else
    StopWatching();
  if (timerWasRunning) sources_.Timer1->start();
}

void InternetPage::BitBtn1Click() {
  FolderListServices services;
  services.MessageText = services_.MessageText();
  if (sources_.Drives) services.Drives = sources_.Drives();
  services.RunModal = services_.RunModal();
  const std::optional<std::string> folder = ChooseDownloadFolder(services, this);
  if (!folder) return;
  AddListEntry(*imgLBox3_, *folder);
  // Stopping first and then running the handler starts the watches again over the list with the
  // new folder.
  if (ModeOn()) {
    StopWatching();
    ModalitInternet1Click(false);
  }
}

void InternetPage::BitBtn2Click() {
  const bool on = ModeOn();
  if (on) StopWatching();
  // Walked from the last row backwards, so takeItem does not shift rows still to visit. With rows
  // 1 and 2 selected out of 4, row 3 is kept, then rows 2 and 1 are taken, and row 0 is kept.
  for (int row = imgLBox3_->count() - 1; row >= 0; --row)
    if (imgLBox3_->item(row)->isSelected()) delete imgLBox3_->takeItem(row);
  // The slots name folders by their index in the list: they are made again.
  if (on) ModalitInternet1Click(false);
}

// Qualified with kv:: so it calls the free function and not this member again.
void InternetPage::PollDownloadFolders(const FolderScanPoster& post) { kv::PollDownloadFolders(sources_.Watches, post); }

void InternetPage::StartWatching() {
  std::vector<MountPoint> mounts;
  // Without a mount reader the watches are given no mount points.
  if (sources_.ReadMounts) mounts = sources_.ReadMounts();
  sources_.Watches.StartWatching(DownloadFolderEntries(), ProfileFile(services_.SettingsFile), mounts);
}

void InternetPage::StopWatching() { sources_.Watches.StopWatching(); }

}  // namespace kv
