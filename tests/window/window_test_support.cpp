#include "tests/window/window_test_support.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ui/scheduledialog/scheduler_dialog.h"
#include "session/settings/list_file.h"
#include "report/log_file.h"

namespace kv::test {
namespace fs = std::filesystem;

namespace {

// Everything the window reads from its program folder.
constexpr const char* kProgramFiles[] = {"Matrix.DLL", "Virus.seq", "tbl02.dir", "tbl02", "tbl02.nam",
                                         "virus.lst",  "langua.ge", "St2.bmp",   "40.bmp"};

// One mounted file system: no folder a test makes is a drive root.
std::vector<MountPoint> TestMounts() { return {{"/", "/dev/test", "ext4"}}; }

}  // namespace

int ScriptedInteraction::RunModal(QDialog& dialog) {
  shown.push_back(dialog.objectName());
  if (dialog.objectName() == "ErrorBox") errors.push_back(static_cast<QMessageBox&>(dialog).text());
  if (auto answer = script_.find(dialog.objectName()); answer != script_.end()) return answer->second(dialog);
  if (dialog.objectName() == "Form1") return QDialog::Accepted;
  // The action window does its work by itself and then closes.
  if (dialog.objectName() == "fcopia") return dialog.exec();
  if (qobject_cast<QMessageBox*>(&dialog)) return dialog.objectName() == "Question" ? QMessageBox::Cancel : QMessageBox::Ok;
  return QDialog::Rejected;
}

bool ScriptedInteraction::OpenWithDesktop(const QString& path) {
  opened.push_back(path);
  return true;
}

ScriptedInteraction::Answer AcceptSchedule() {
  return [](QDialog& dialog) {
    static_cast<TForm2&>(dialog).Button2Click();
    return dialog.result();
  };
}

ScriptedInteraction::Answer ChooseFile(const std::string& path) {
  return [path](QDialog& dialog) {
    static_cast<QFileDialog&>(dialog).selectFile(QString::fromStdString(path));
    return int(QDialog::Accepted);
  };
}

std::string EicarText() {
  return std::string("X5O!P%@AP[4\\PZX54(P^)7CC)7}$") + "EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*";
}

WindowTestFolder::WindowTestFolder() {
  fs::create_directories(ProgramFolder());
  for (const char* name : kProgramFiles) fs::copy_file(fs::path(KV_PROGRAM_DIR) / name, ProgramFolder() + name);
  for (const char* sub : {"home", "config", "run", "tmp"}) fs::create_directories(Root() + sub);
  qputenv("HOME", QByteArray::fromStdString(Root() + "home"));
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(Root() + "config"));
  qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(Root() + "run"));
}

std::string WindowTestFolder::Root() const { return dir_.path().toStdString() + "/"; }
std::string WindowTestFolder::ProgramFolder() const { return Root() + "program/"; }
std::string WindowTestFolder::SettingsFile() const { return Root() + "config/karvelon/KARVELON.INI"; }

std::string WindowTestFolder::Write(const std::string& name, std::string_view bytes) const {
  const fs::path path = Root() + name;
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  return path.string();
}

std::string WindowTestFolder::MakeFolder(const std::string& name) const {
  fs::create_directories(Root() + name);
  return Root() + name + "/";
}

std::string WindowTestFolder::Read(const std::string& path) const {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

void WindowTestFolder::WriteResourceList(const std::vector<std::string>& entries) const {
  ASSERT_TRUE(WriteListFile(ProgramFolder() + kResourceListFile, entries).Ok());
}

MainWindowSetup WindowTestFolder::Setup(ScriptedInteraction& dialogs, int colourDepth) const {
  MainWindowSetup setup;
  setup.Where = {ProgramFolder(), SettingsFile()};
  setup.TempFolder = Root() + "tmp/";
  setup.ColourDepth = colourDepth;
  setup.Interaction = &dialogs;
  setup.Driver.Link = DriverLink(Root() + "run/no-resident-scanner");
  setup.Driver.ReadMounts = TestMounts;
  return setup;
}

void WindowTest::TearDown() {
  window_.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TMain& WindowTest::Window(int colourDepth) {
  if (!window_) {
    fs::create_directories(fs::path(folder.SettingsFile()).parent_path());
    MainWindowSetup setup = folder.Setup(dialogs, colourDepth);
    if (clock) setup.Clock = clock;
    window_ = std::make_unique<TMain>(std::move(setup));
    window_->show();
    QCoreApplication::processEvents();
  }
  return *window_;
}

std::string WindowTest::Text(MessageNumber number) const { return window_->Catalogue().GetDisplayText(number); }

std::vector<std::string> WindowTest::ReportLines() {
  std::vector<std::string> lines;
  const ReportList& report = window_->Report();
  for (std::size_t i = 0; i < report.size(); ++i) lines.push_back(LogLineText(*report.at(i), window_->Words()));
  return lines;
}

void WindowTest::DuringScan(std::function<bool()> ready, std::function<void()> action) {
  TMain* window = window_.get();
  QMetaObject::invokeMethod(
      qApp,
      [this, window, ready = std::move(ready), action = std::move(action)]() mutable {
        if (!window->Options().ScanRunning) return;
        if (ready())
          action();
        else
          DuringScan(std::move(ready), std::move(action));
      },
      Qt::QueuedConnection);
}

}  // namespace kv::test
