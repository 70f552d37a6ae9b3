// The handlers of TSetupForm's controls.

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QCheckBox>

#include "controls/imagelistbox/directory_list_box.h"
#include "setup/install/required_space.h"
#include "ui/setup/setup_window.h"

namespace kv {

// Looks up Button5 and Button4 by object name, so CreateControls must have run first. Every
// connection passes this as its context, so none fires after the window is destroyed.
void TSetupForm::ConnectHandlers() {
  for (QRadioButton* button : languageButtons_)
    connect(button, &QRadioButton::clicked, this, [this, button] { RadioButton1Click(*button); });
  connect(findChild<QPushButton*>(QStringLiteral("Button5")), &QPushButton::clicked, this, [this] { Button3Click(); });
  connect(findChild<QPushButton*>(QStringLiteral("Button4")), &QPushButton::clicked, this, [this] { Button4Click(); });
  connect(directoryListBox1_, &DirectoryListBox::directoryChanged, this,
          [this](const QString& folder) { DirectoryListBox1Click(folder); });
  connect(driveComboBox1_, &QComboBox::activated, this, [this](int index) { DriveComboBox1Change(index); });
  connect(button1_, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(button2_, &QPushButton::clicked, this, [this] { Button2Click(); });
  // Install is the window's default button: Enter in the destination presses it.
  connect(edit1_, &QLineEdit::returnPressed, this, [this] {
    // While Install is disabled, Enter in the destination does nothing.
    if (button1_->isEnabled()) button1_->click();
  });
}

void TSetupForm::RadioButton1Click(QRadioButton& button) {
  if (!button.isChecked()) return;
  // The Tag set in CreateDefaultPage is the language number. The catalogue switches to it, and
  // FormShow then relabels the window.
  language_ = static_cast<std::uint16_t>(button.property("Tag").toInt());
  catalogue_.SetLanguageNumber(language_);
  FormShow();
}

void TSetupForm::Button3Click() { notebook2_->setCurrentIndex(1); }

void TSetupForm::Button4Click() { notebook2_->setCurrentIndex(0); }

void TSetupForm::DirectoryListBox1Click(const QString& folder) {
  // The destination always becomes a Karvelon folder inside the folder clicked.
  edit1_->setText(QString::fromStdString(WithTrailingSlash(folder.toStdString()) + "Karvelon"));
}

void TSetupForm::DriveComboBox1Change(int index) {
  // A negative index leaves the folder list as it is, but the free space is checked again either
  // way.
  if (index >= 0) directoryListBox1_->setDirectory(driveComboBox1_->itemText(index));
  FreeSpaceCheck();
}

void TSetupForm::Button1Click() {
  // The request is read from the controls at the moment of the click, and Installation::Run does
  // the rest.
  InstallRequest request;
  request.SetupFolder = setup_.SetupFolder;
  request.Destination = edit1_->text().toStdString();
  request.Language = language_;
  request.RegisterDriver = vxd_->isChecked();
  installation_.Run(request);
}

void TSetupForm::Button2Click() {
  // The copying page is shown first and the abort is then requested; the window closes here only
  // when no installation is running.
  notebook1_->setCurrentIndex(1);
  installation_.RequestAbort();
  if (!installation_.Installing()) close();
}

}  // namespace kv
