/*
 * Builds the installer window and serves the installation's calls back into it. The constructor
 * settles the interaction object, lays out the controls, fills them in FormCreate and then
 * connects handlers, in that order. FormCreate chooses the first language, the target folder and
 * the drive that holds the home folder. FormShow, run on every show, puts catalogue captions on
 * tagged labels and buttons. The other methods are display and dialog hooks, with progress clamped
 * into int range and message boxes run through interaction_ so that tests can answer them.
 */
#include "ui/setup/setup_window.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTextEdit>
#include <limits>

#include "platform/driverlink/resident_state.h"
#include "catalogue/message_numbers.h"
#include "controls/imagelistbox/directory_list_box.h"
#include "controls/stepbar/step_bar.h"
#include "session/settings/locale_language.h"
#include "setup/install/required_space.h"
#include "ui/interaction/user_interaction.h"

namespace kv {
namespace {

// Progress comes as a 64-bit byte count while the step bar takes an int: a negative value becomes
// 0, and 3,000,000,000 becomes 2,147,483,647.
int ClampToInt(std::int64_t value) {
  return static_cast<int>(std::clamp<std::int64_t>(value, 0, std::numeric_limits<int>::max()));
}

}  // namespace

TSetupForm::TSetupForm(SetupWindowSetup setup, QWidget* parent)
    : QWidget(parent),
      setup_(std::move(setup)),
      catalogue_(setup_.SetupFolder + kLanguageFileName),
      installation_(*this, setup_.Installer) {
  // A given interaction is used but not owned; without one, the window owns its own
  // UserInteraction through ownInteraction_.
  if (setup_.Interaction) {
    interaction_ = setup_.Interaction;
  } else {
    ownInteraction_ = std::make_unique<UserInteraction>();
    interaction_ = ownInteraction_.get();
  }
  CreateControls();
  FormCreate();
  ConnectHandlers();
}

TSetupForm::~TSetupForm() = default;

void TSetupForm::FormCreate() {
  // The first language is the locale's, as the scanner's window takes it.
  language_ = LanguageOfEnvironment();
  catalogue_.SetLanguageNumber(language_);
  // Only the radio button whose Tag property equals the language is checked.
  for (QRadioButton* button : languageButtons_) button->setChecked(button->property("Tag").toInt() == language_);
  // Installing again goes where the last installation went, unless the user
  // says otherwise.
  const std::optional<std::string> recorded = RecordedInstallation(setup_.Installer.RegistryFile);
  // Without a recorded installation the folder is the home folder with a trailing slash plus
  // "Karvelon", such as /home/user/Karvelon.
  edit1_->setText(QString::fromStdString(recorded ? *recorded : WithTrailingSlash(setup_.HomeFolder) + "Karvelon"));

  // Without a MountPoints source the only drive is "/".
  const std::vector<std::string> mounts = setup_.MountPoints ? setup_.MountPoints() : std::vector<std::string>{"/"};
  for (const std::string& mount : mounts) driveComboBox1_->addItem(QString::fromStdString(mount));
  // The drive shown first is the one that holds the home folder.
  int home = 0;
  std::size_t longest = 0;
  // The longest mount that prefixes the home folder wins. For /home/user with the mounts "/" and
  // "/home", "/home/" is picked. The trailing slashes keep "/home2" from matching, and with no
  // match the first mount stays chosen.
  for (std::size_t i = 0; i < mounts.size(); ++i) {
    const std::string root = WithTrailingSlash(mounts[i]);
    const std::string folder = WithTrailingSlash(setup_.HomeFolder);
    if (folder.rfind(root, 0) == 0 && root.size() >= longest) {
      longest = root.size();
      home = static_cast<int>(i);
    }
  }
  driveComboBox1_->setCurrentIndex(home);
  directoryListBox1_->setDirectory(QString::fromStdString(setup_.HomeFolder));

  // Runs after edit1_ holds its first folder, since the check reads the folder from that field.
  FreeSpaceCheck();
  needspace_->setText(QString::number(RequiredSpace(setup_.SetupFolder)));
  notebook1_->setCurrentIndex(0);
  notebook2_->setCurrentIndex(0);
  QScreen* screen = QGuiApplication::primaryScreen();
  // Moves the window's centre to the centre of the primary screen's available area; with no
  // primary screen the window stays where it is.
  if (screen) move(screen->availableGeometry().center() - rect().center());
}

void TSetupForm::FormShow() {
  for (QObject* object : findChildren<QObject*>()) {
    const bool captioned = qobject_cast<QLabel*>(object) || qobject_cast<QPushButton*>(object);
    const QVariant tag = object->property("Tag");
    // Only labels and buttons with a positive Tag are captioned, and the low 16 bits of the Tag
    // give the message number, so Tag 0x10005 shows message 5.
    if (!captioned || !tag.isValid() || tag.toLongLong() <= 0) continue;
    const QString text = QString::fromStdString(
        catalogue_.GetDisplayText(static_cast<MessageNumber>(tag.toLongLong() & 0xFFFF)));
    // By the captioned test, an object that is not a label here is a QPushButton.
    if (auto* label = qobject_cast<QLabel*>(object))
      label->setText(text);
    else
      static_cast<QPushButton*>(object)->setText(text);
  }
  // A per-user installation cannot install the system's resident scanner:
  // the check box tells whether the package's one runs, and how to start it.
  const ResidentState resident = SystemResidentState();
  // Any state other than Running or Stopped gets the not-installed text.
  const MessageNumber residentText = resident == ResidentState::Running   ? msg::kResidentRunning
                                     : resident == ResidentState::Stopped ? msg::kResidentStopped
                                                                          : msg::kResidentNotInstalled;
  vxd_->setToolTip(QString::fromStdString(catalogue_.GetDisplayText(residentText)));
  memo1_->clear();
  for (MessageNumber number = msg::kSetupInfoFirst; number <= msg::kSetupInfoLast; ++number) {
    memo1_->append(QString::fromStdString(catalogue_.GetDisplayText(number)));
    memo1_->setAlignment(Qt::AlignHCenter);
  }
}

// The folder is read from edit1_ at each call, so the check follows what the user typed.
std::uint64_t TSetupForm::FreeSpaceCheck() { return installation_.FreeSpaceCheck(edit1_->text().toStdString()); }

void TSetupForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FormShow();
}

void TSetupForm::closeEvent(QCloseEvent* event) {
  // While files are copied the window stays: closing asks to stop, as
  // Button2 does, and the installation ends by itself after the current file.
  if (installation_.Installing()) {
    installation_.RequestAbort();
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
}

// Nothing is kept open between the installation's steps (the menu entries
// are plain files), so closing has nothing to release.
void TSetupForm::FormClose() {}

// SetStatus and the setters below are the hooks the installation calls to show its progress in the
// window.
void TSetupForm::SetStatus(const std::string& text) { status_->setText(QString::fromStdString(text)); }

void TSetupForm::SetProgressMax(std::int64_t max) { stepBar1_->setMax(ClampToInt(max)); }

void TSetupForm::SetProgress(std::int64_t copied) { stepBar1_->setProgress(ClampToInt(copied)); }

void TSetupForm::SetInstallEnabled(bool enabled) { button1_->setEnabled(enabled); }

void TSetupForm::ShowFreeSpace(std::uint64_t bytes) { freespace_->setText(QString::number(bytes)); }

void TSetupForm::ShowInformationPage() { notebook1_->setCurrentIndex(1); }

void TSetupForm::ShowScript(const std::vector<std::string>& lines) {
  listBox2_->clear();
  for (const std::string& line : lines) listBox2_->addItem(QString::fromStdString(line));
}

void TSetupForm::AddWrittenFile(const std::string& path) { listBox1_->addItem(QString::fromStdString(path)); }

void TSetupForm::ShowBox(const QString& name, const QString& caption, const std::string& text, bool error) {
  // The boxes have only an OK button, so their result is not used.
  QMessageBox box(error ? QMessageBox::Critical : QMessageBox::Information, caption, QString::fromStdString(text),
                  QMessageBox::Ok, this);
  // The object name is what scripted tests use to find and answer the box.
  box.setObjectName(name);
  interaction_->RunModal(box);
}

void TSetupForm::ShowError(const std::string& text) {
  // The caption comes from the catalogue, or from kErrorCaption when the catalogue has no text for
  // it.
  ShowBox(QStringLiteral("ErrorBox"), Caption(msg::kSetupErrorCaption, kErrorCaption), text, true);
}

void TSetupForm::ShowChangeDiskette(const std::string& text) {
  ShowBox(QStringLiteral("ChangeDiskette"), Caption(msg::kSetupDisketteCaption, kDisketteCaption), text, false);
}

// A setup folder without its catalogue still gives its boxes a caption.
QString TSetupForm::Caption(MessageNumber number, const char* fallback) const {
  const std::string text = catalogue_.GetDisplayText(number);
  // An empty catalogue text means the message is missing, and the fixed Latin-1 fallback is used.
  return text.empty() ? QString::fromLatin1(fallback) : QString::fromStdString(text);
}

// Runs pending events, so the window repaints and can take a close request during long work.
void TSetupForm::ProcessEvents() { QCoreApplication::processEvents(); }

// Goes through close(), so closeEvent's rule holds here too: while files are copied it only asks
// the installation to stop.
void TSetupForm::Close() { close(); }

}  // namespace kv
