#pragma once
// TSetupForm: the installer's one window. The user picks the language, the
// destination folder and whether the resident driver is registered; the
// window shows the space needed and free, and Install runs the installation
// (setup/install/installation.h), for which this window is the view.
//
// Message boxes go through UserInteraction ("ErrorBox" with the caption
// "Setup error", "ChangeDiskette"; both captions in the language picked), so
// tests answer them by name.
//
// Every text comes from the catalogue "langua.ge" of the setup folder in the
// language picked, at first the locale's (LC_ALL, LC_MESSAGES, LANG; as the
// scanner's window takes it): a label or push button whose "Tag" is above 0 shows that
// message, and picking a language re-labels the window at once (the language
// buttons keep their own names). Mounted file systems stand for drives: the
// folder page lists them, and the folders of the chosen one.

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/message_catalogue.h"
#include "setup/install/installation.h"
#include "setup/install/installer_view.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTextEdit;

namespace kv {

class DirectoryListBox;
class StepBar;
class UserInteraction;

struct SetupWindowSetup {
  std::string SetupFolder;     // ends with "/": the catalogue, PACKAGE, the archives
  // The destination starts as the folder of the installation recorded in the
  // registry, else as HomeFolder/Karvelon.
  std::string HomeFolder;
  InstallerServices Installer;
  UserInteraction* Interaction = nullptr;  // not owned; the real boxes when null
  // The mounted file systems offered as drives, "/" first.
  std::function<std::vector<std::string>()> MountPoints;
};

class TSetupForm : public QWidget, public InstallerView {
  Q_OBJECT

 public:
  static constexpr int kWidth = 644;
  static constexpr int kHeight = 478;
  static constexpr const char* kCaption = "Karvelon antivirus";
  static constexpr const char* kTitle = "Karvelon Antivirus";
  // The boxes' captions when the catalogue has none (the catalogue gives them
  // in the language picked).
  static constexpr const char* kErrorCaption = "Setup error";
  static constexpr const char* kDisketteCaption = "Change diskette";

  explicit TSetupForm(SetupWindowSetup setup, QWidget* parent = nullptr);
  ~TSetupForm() override;

  std::uint16_t Language() const { return language_; }
  const Installation& Installer() const { return installation_; }

  // The handlers.
  void FormCreate();
  void FormShow();
  void RadioButton1Click(QRadioButton& button);
  void Button3Click();
  void Button4Click();
  void DirectoryListBox1Click(const QString& folder);
  void DriveComboBox1Change(int index);
  void Button1Click();
  void Button2Click();
  void FormClose();

  // The free-space check of the destination typed into Edit1.
  std::uint64_t FreeSpaceCheck();

  // InstallerView
  void SetStatus(const std::string& text) override;
  void SetProgressMax(std::int64_t max) override;
  void SetProgress(std::int64_t copied) override;
  void SetInstallEnabled(bool enabled) override;
  void ShowFreeSpace(std::uint64_t bytes) override;
  void ShowInformationPage() override;
  void ShowScript(const std::vector<std::string>& lines) override;
  void AddWrittenFile(const std::string& path) override;
  void ShowError(const std::string& text) override;
  void ShowChangeDiskette(const std::string& text) override;
  void ProcessEvents() override;
  void Close() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateControls();
  QWidget* CreateDefaultPage();
  QWidget* CreateOptionsPage();
  QWidget* CreateFolderPage();
  QWidget* CreateBitmapPage();
  void ConnectHandlers();
  void ShowBox(const QString& name, const QString& caption, const std::string& text, bool error);
  QString Caption(MessageNumber number, const char* fallback) const;

  SetupWindowSetup setup_;
  std::unique_ptr<UserInteraction> ownInteraction_;
  UserInteraction* interaction_ = nullptr;
  MessageCatalogue catalogue_;
  Installation installation_;
  std::uint16_t language_ = kLanguageItaliano;

  QLabel* label1_ = nullptr;
  QLabel* label2_ = nullptr;
  QLabel* label13_ = nullptr;
  QStackedWidget* notebook1_ = nullptr;
  QLineEdit* edit1_ = nullptr;
  std::vector<QRadioButton*> languageButtons_;
  QStackedWidget* notebook2_ = nullptr;
  QLabel* needspace_ = nullptr;
  QLabel* freespace_ = nullptr;
  QCheckBox* vxd_ = nullptr;
  QComboBox* driveComboBox1_ = nullptr;
  DirectoryListBox* directoryListBox1_ = nullptr;
  QTextEdit* memo1_ = nullptr;
  QLabel* status_ = nullptr;
  StepBar* stepBar1_ = nullptr;
  QPushButton* button1_ = nullptr;
  QPushButton* button2_ = nullptr;
  QListWidget* listBox1_ = nullptr;
  QListWidget* listBox2_ = nullptr;
};

}  // namespace kv
