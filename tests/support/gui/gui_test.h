#pragma once
// The base fixture of the tests of windows and controls: a scratch folder of
// the test's own that is also its home, settings and runtime folder, scripted
// dialogs, and at the end the windows that free themselves freed, so that no
// window outlives its test.

#include <gtest/gtest.h>

#include <functional>

#include "tests/support/files/scratch_folder.h"
#include "tests/support/gui/scripted_interaction.h"

class QWidget;

namespace kv::test {

// The test's scratch folder. Making one points HOME, XDG_CONFIG_HOME and
// XDG_RUNTIME_DIR at its sub-folders "home", "config" and "run", so that
// nothing a test runs reads or writes the user's own files, and unsets the
// locale variables (LC_ALL, LC_MESSAGES, LANG), so that the language is the
// test's choice.
class GuiFolder : public ScratchFolder {
 public:
  GuiFolder();

  // The settings file the programs find through XDG_CONFIG_HOME.
  std::string SettingsFile() const { return *this / "config/karvelon/KARVELON.INI"; }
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
