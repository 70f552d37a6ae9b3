#pragma once
// What the main window's tests share: scripted dialogs, a folder of their own
// for each test (program folder, settings, home, temporary files), and a
// fixture that makes the window and reads its report.

#include <QDialog>
#include <QString>
#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QTemporaryDir>

#include "ui/mainwindow/main_window.h"
#include "ui/interaction/user_interaction.h"

namespace kv::test {

// Answers the window's dialogs by their object names ("Form1", "Question",
// "ErrorBox", "SaveDialog1", ...) and records every one shown. Without a
// script the splash closes at once, the question is answered Cancel and any
// other dialog is cancelled.
class ScriptedInteraction : public UserInteraction {
 public:
  using Answer = std::function<int(QDialog&)>;

  void On(const QString& name, Answer answer) { script_[name] = std::move(answer); }

  int RunModal(QDialog& dialog) override;
  bool OpenWithDesktop(const QString& path) override;

  std::vector<QString> shown;   // object names, in order
  std::vector<QString> errors;  // texts of the error boxes
  std::vector<QString> opened;  // files handed to the desktop

 private:
  std::map<QString, Answer> script_;
};

// Answers the scheduler dialog with OK on what it shows.
ScriptedInteraction::Answer AcceptSchedule();

// Answers a file dialog by choosing `path`.
ScriptedInteraction::Answer ChooseFile(const std::string& path);

// The 68 characters of the EICAR anti-virus test file.
std::string EicarText();

class WindowTestFolder {
 public:
  // Copies the built program folder's data files and points HOME,
  // XDG_CONFIG_HOME and XDG_RUNTIME_DIR into the new folder.
  WindowTestFolder();

  std::string Root() const;                 // ends with "/"
  std::string ProgramFolder() const;        // ends with "/"
  std::string SettingsFile() const;
  // Writes a file (creating its folders) under the root; returns its path.
  std::string Write(const std::string& name, std::string_view bytes) const;
  // Makes a folder under the root; returns it ending with "/".
  std::string MakeFolder(const std::string& name) const;
  std::string Read(const std::string& path) const;
  void WriteResourceList(const std::vector<std::string>& entries) const;

  MainWindowSetup Setup(ScriptedInteraction& dialogs, int colourDepth) const;

 private:
  QTemporaryDir dir_;
};

class WindowTest : public testing::Test {
 protected:
  void TearDown() override;

  // Makes the window (once) and shows it.
  TMain& Window(int colourDepth = 32);

  template <typename T>
  T* Find(const char* name) {
    T* found = window_->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  // The catalogue's display text, as the window shows it.
  std::string Text(MessageNumber number) const;
  // The report, one log line per entry.
  std::vector<std::string> ReportLines();

  // Runs `action` inside the next scan, the first time the scan lets the
  // window handle its events while `ready` holds. Gives up, without running
  // it, when it finds no scan running.
  void DuringScan(std::function<bool()> ready, std::function<void()> action);
  void DuringScan(std::function<void()> action) {
    DuringScan([] { return true; }, std::move(action));
  }

  WindowTestFolder folder;
  ScriptedInteraction dialogs;
  // The local time the window's tick reads; the real clock when unset.
  std::function<std::tm()> clock;
  std::unique_ptr<TMain> window_;
};

}  // namespace kv::test
