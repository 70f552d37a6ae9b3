#pragma once
// The base fixture of the tests of windows and controls: a scratch folder of
// the test's own that is also its home, settings and runtime folder, scripted
// dialogs, and at the end the windows that free themselves freed, so that no
// window outlives its test.

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

#include "tests/support/gui/scripted_interaction.h"

class QWidget;

namespace kv::test {

// A fresh folder, removed with everything in it at the end. Making one points
// HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR at its sub-folders "home",
// "config" and "run", so that nothing a test runs reads or writes the user's
// own files.
class GuiFolder {
 public:
  GuiFolder();

  // Ends with "/".
  const std::string& Path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + std::string(name); }
  // The settings file the programs find through XDG_CONFIG_HOME.
  std::string SettingsFile() const { return path_ + "config/karvelon/KARVELON.INI"; }

  // Writes a file (creating its folders) under the folder; returns its path.
  std::string Write(std::string_view name, std::string_view bytes) const;
  // Makes a folder under the folder; returns it ending with "/".
  std::string MakeFolder(std::string_view name) const;
  // The whole file at `path`, or at a name relative to the folder; empty when
  // it cannot be read.
  std::string Read(std::string_view path) const;

 private:
  QTemporaryDir dir_;
  std::string path_;
};

class GuiTest : public testing::Test {
 protected:
  void TearDown() override;

  // Runs `script` on the window that is modal once the event loop runs next
  // (a dialog shown with exec()).
  static void OnNextModalWindow(std::function<void(QWidget*)> script);
  // Lets the windows that closed free themselves.
  static void FreeClosedWindows();

  GuiFolder folder;
  ScriptedInteraction dialogs;
};

}  // namespace kv::test
