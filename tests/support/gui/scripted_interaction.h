#pragma once
// Scripted dialogs for the GUI tests: the UserInteraction seam answered by
// code, so that no dialog ever waits for a click.

#include <QDialog>
#include <QString>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ui/interaction/user_interaction.h"

namespace kv::test {

// Answers dialogs by their object names ("Form1", "Question", "ErrorBox",
// "SaveDialog1", "FormDettagli", ...) and records every one shown. Without a
// script: the splash closes at once, the action window runs (it does its work
// and closes by itself), the question after a scan is answered Cancel, any
// other message box OK, and any other dialog is cancelled.
class ScriptedInteraction : public UserInteraction {
 public:
  using Answer = std::function<int(QDialog&)>;

  void On(const QString& name, Answer answer) { script_[name] = std::move(answer); }

  int RunModal(QDialog& dialog) override;
  bool OpenWithDesktop(const QString& path) override;

  // RunModal as the services of a dialog take it.
  std::function<int(QDialog&)> Modal() {
    return [this](QDialog& dialog) { return RunModal(dialog); };
  }

  std::vector<QString> shown;   // object names, in order
  std::vector<QString> errors;  // texts of the error boxes
  std::vector<QString> opened;  // files handed to the desktop
  bool desktopOpens = true;     // whether the desktop has a handler for them

 private:
  std::map<QString, Answer> script_;
};

// Answers a file dialog by choosing `path`.
ScriptedInteraction::Answer ChooseFile(const std::string& path);

}  // namespace kv::test
