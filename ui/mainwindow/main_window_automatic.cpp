// The main window's automatic checks and actions: the schedule toggle, internet
// mode with its download-folder list, and the actions on infected files chosen
// in the enlarged report.

#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "ui/actions/start_action.h"
#include "ui/folderlistdialog/folder_list_dialog.h"
#include "ui/scheduledialog/scheduler_dialog.h"
#include "ui/mainwindow/main_window.h"
#include "controls/imagelistbox/timg_lbox.h"

namespace kv {

void TMain::SpeedButton6Click(QObject* sender) {
  // The menu item has already flipped its check mark: the toggle follows it.
  if (sender == attivatimer1_) speedButton6_->setChecked(attivatimer1_->isChecked());
  if (speedButton6_->isChecked()) {
    SchedulerDialogServices services;
    services.SettingsFile = setup_.Where.SettingsFile;
    services.MessageText = [this](MessageNumber number) { return catalogue_.GetDisplayText(number); };
    services.ColourDepth = colourDepth_;
    services.LoadPicture = setup_.LoadPicture;
    services.ShowError = [this](const std::string& text) { ShowError(text); };
    services.RunModal = [this](QDialog& dialog) { return interaction_.RunModal(dialog); };
    if (!ChooseScanSchedule(services, scanSchedule_, this)) speedButton6_->setChecked(false);
  }
  attivatimer1_->setChecked(speedButton6_->isChecked());
}

void TMain::ModalitInternet1Click(QObject* sender) {
  if (sender == modalitInternet1_) speedButton7_->setChecked(modalitInternet1_->isChecked());
  modalitInternet1_->setChecked(speedButton7_->isChecked());
  // The timer is held while the watches change, and started again only when
  // it ran before: toggling the mode during a scan must not restart the timer
  // that the scan stopped.
  const bool timerWasRunning = timer1_->isActive();
  timer1_->stop();
  if (speedButton7_->isChecked())
    StartWatching();
  else
    StopWatching();
  if (timerWasRunning) timer1_->start();
}

void TMain::BitBtn1Click() {
  FolderListServices services;
  services.MessageText = [this](MessageNumber number) { return catalogue_.GetDisplayText(number); };
  for (int i = 0; i < driveComboBox1_->count(); ++i) services.Drives.push_back(driveComboBox1_->itemText(i).toStdString());
  services.RunModal = [this](QDialog& dialog) { return interaction_.RunModal(dialog); };
  const std::optional<std::string> folder = ChooseDownloadFolder(services, this);
  if (!folder) return;
  AddListEntry(*imgLBox3_, *folder);
  if (speedButton7_->isChecked()) {
    StopWatching();
    ModalitInternet1Click(nullptr);
  }
}

void TMain::BitBtn2Click() {
  const bool on = speedButton7_->isChecked();
  if (on) StopWatching();
  for (int row = imgLBox3_->count() - 1; row >= 0; --row)
    if (imgLBox3_->item(row)->isSelected()) delete imgLBox3_->takeItem(row);
  // The slots name folders by their index in the list: they are made again.
  if (on) ModalitInternet1Click(nullptr);
}

int TMain::InfectedFileAction(int action, const QString& actionText) {
  // A scheduled scan or a download-folder scan would empty the report the
  // action is walking: the timer rests for the length of the action.
  const bool timerWasRunning = timer1_->isActive();
  timer1_->stop();
  std::vector<std::string> drives;
  for (int i = 0; i < driveComboBox1_->count(); ++i) drives.push_back(driveComboBox1_->itemText(i).toStdString());
  const ActionServices services{
      .MessageText = [this](MessageNumber number) { return catalogue_.GetDisplayText(number); },
      .Animation = actionAnimation_,
      .Driver = setup_.Driver.Link,
      .ProgramFolder = ProgramFolder(),
      .CleanerTimeout = kCleanerTimeout,
      .RunModal = [this](QDialog& dialog) { return interaction_.RunModal(dialog); },
      .Drives = drives};
  const int result = StartInfectedFileAction(action, actionText, report_, services, this);
  memo1_->viewport()->update();
  if (enlargedReport_) enlargedReport_->ReportBox()->viewport()->update();
  if (timerWasRunning) timer1_->start();
  return result;
}

}  // namespace kv
