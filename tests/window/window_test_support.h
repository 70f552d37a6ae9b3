#pragma once
// What the main window's tests share, on top of the GUI tests' base: the
// program folder of each test (the built data files copied), and a fixture
// that makes the window and reads its report.

#include <QString>
#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/gui/gui_test.h"
#include "ui/mainwindow/main_window.h"

namespace kv::test {

// Answers the scheduler dialog with OK on what it shows.
ScriptedInteraction::Answer AcceptSchedule();

// The 68 characters of the EICAR anti-virus test file.
std::string EicarText();

class WindowTest : public GuiTest {
 protected:
  // Copies the built program folder's data files into the test's folder.
  WindowTest();
  void TearDown() override;

  // Ends with "/".
  std::string ProgramFolder() const { return folder / "program/"; }
  // The folder that stands for /var/lib/karvelon/: the window looks for the
  // imported set in the program folder, then here (never in the machine's
  // own folder). Ends with "/".
  std::string SystemImportedFolder() const { return folder / "system/"; }
  void WriteResourceList(const std::vector<std::string>& entries) const;
  // What the window is made with: the test's folders, a mount table of one
  // file system, no resident scanner, the scripted dialogs.
  MainWindowSetup Setup(int colourDepth);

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

  // The local time the window's tick reads; the real clock when unset.
  std::function<std::tm()> clock;
  // The key the update page's upgrades must be signed with; the program's
  // built-in key when unset.
  std::optional<UpdatePublicKey> updateKey;
  // The D-Bus address the window's desktop notifications go to; unset: a
  // bus that is not there, so that no test reaches the desktop's own.
  std::optional<std::string> notificationBus;
  // The socket of the system's resident scanner the window watches and asks;
  // unset: none.
  std::optional<std::string> residentSocket;
  std::unique_ptr<TMain> window_;
};

}  // namespace kv::test
