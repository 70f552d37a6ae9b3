#include "ui/setup/setup_window.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTextEdit>
#include <limits>

#include "catalogue/message_numbers.h"
#include "controls/imagelistbox/directory_list_box.h"
#include "controls/stepbar/step_bar.h"
#include "setup/install/required_space.h"
#include "ui/interaction/user_interaction.h"

namespace kv {
namespace {

int ClampToInt(std::int64_t value) {
  return static_cast<int>(std::clamp<std::int64_t>(value, 0, std::numeric_limits<int>::max()));
}

}  // namespace

TForm1::TForm1(SetupWindowSetup setup, QWidget* parent)
    : QWidget(parent),
      setup_(std::move(setup)),
      catalogue_(setup_.SetupFolder + kLanguageFileName),
      installation_(*this, setup_.Installer) {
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

TForm1::~TForm1() = default;

void TForm1::FormCreate() {
  language_ = kLanguageItaliano;
  catalogue_.SetLanguageNumber(language_);
  edit1_->setText(QString::fromStdString(WithTrailingSlash(setup_.HomeFolder) + "Karvelon"));

  const std::vector<std::string> mounts = setup_.MountPoints ? setup_.MountPoints() : std::vector<std::string>{"/"};
  for (const std::string& mount : mounts) driveComboBox1_->addItem(QString::fromStdString(mount));
  // The drive shown first is the one that holds the home folder.
  int home = 0;
  std::size_t longest = 0;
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

  FreeSpaceCheck();
  needspace_->setText(QString::number(RequiredSpace(setup_.SetupFolder)));
  notebook1_->setCurrentIndex(0);
  notebook2_->setCurrentIndex(0);
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen) move(screen->availableGeometry().center() - rect().center());
}

void TForm1::FormShow() {
  for (QObject* object : findChildren<QObject*>()) {
    const bool captioned = qobject_cast<QLabel*>(object) || qobject_cast<QPushButton*>(object);
    const QVariant tag = object->property("Tag");
    if (!captioned || !tag.isValid() || tag.toLongLong() <= 0) continue;
    const QString text = QString::fromStdString(
        catalogue_.GetDisplayText(static_cast<MessageNumber>(tag.toLongLong() & 0xFFFF)));
    if (auto* label = qobject_cast<QLabel*>(object))
      label->setText(text);
    else
      static_cast<QPushButton*>(object)->setText(text);
  }
  memo1_->clear();
  for (MessageNumber number = msg::kSetupInfoFirst; number <= msg::kSetupInfoLast; ++number) {
    memo1_->append(QString::fromStdString(catalogue_.GetDisplayText(number)));
    memo1_->setAlignment(Qt::AlignHCenter);
  }
}

std::uint64_t TForm1::FreeSpaceCheck() { return installation_.FreeSpaceCheck(edit1_->text().toStdString()); }

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FormShow();
}

void TForm1::closeEvent(QCloseEvent* event) {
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
void TForm1::FormClose() {}

void TForm1::SetStatus(const std::string& text) { status_->setText(QString::fromStdString(text)); }

void TForm1::SetProgressMax(std::int64_t max) { stepBar1_->setMax(ClampToInt(max)); }

void TForm1::SetProgress(std::int64_t copied) { stepBar1_->setProgress(ClampToInt(copied)); }

void TForm1::SetInstallEnabled(bool enabled) { button1_->setEnabled(enabled); }

void TForm1::ShowFreeSpace(std::uint64_t bytes) { freespace_->setText(QString::number(bytes)); }

void TForm1::ShowInformationPage() { notebook1_->setCurrentIndex(1); }

void TForm1::ShowScript(const std::vector<std::string>& lines) {
  listBox2_->clear();
  for (const std::string& line : lines) listBox2_->addItem(QString::fromStdString(line));
}

void TForm1::AddWrittenFile(const std::string& path) { listBox1_->addItem(QString::fromStdString(path)); }

void TForm1::ShowBox(const QString& name, const QString& caption, const std::string& text, bool error) {
  QMessageBox box(error ? QMessageBox::Critical : QMessageBox::Information, caption, QString::fromStdString(text),
                  QMessageBox::Ok, this);
  box.setObjectName(name);
  interaction_->RunModal(box);
}

void TForm1::ShowError(const std::string& text) {
  ShowBox(QStringLiteral("ErrorBox"), QString::fromLatin1(kErrorCaption), text, true);
}

void TForm1::ShowChangeDiskette(const std::string& text) {
  ShowBox(QStringLiteral("ChangeDiskette"), QString::fromLatin1(kDisketteCaption), text, false);
}

void TForm1::ProcessEvents() { QCoreApplication::processEvents(); }

void TForm1::Close() { close(); }

}  // namespace kv
