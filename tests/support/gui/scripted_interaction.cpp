/*
 * Answers each modal dialog by its object name: it is recorded, a script entry for the name wins,
 * and otherwise fixed defaults apply, with only "fcopia" run for real.
 */
#include "tests/support/gui/scripted_interaction.h"

#include <QFileDialog>
#include <QMessageBox>

namespace kv::test {

int ScriptedInteraction::RunModal(QDialog& dialog) {
  shown.push_back(dialog.objectName());
  // A dialog named "ErrorBox" is taken as a QMessageBox, and its text is recorded even when a
  // script answers it.
  if (dialog.objectName() == "ErrorBox") errors.push_back(static_cast<QMessageBox&>(dialog).text());
  if (auto answer = script_.find(dialog.objectName()); answer != script_.end()) return answer->second(dialog);
  if (dialog.objectName() == "Form1") return QDialog::Accepted;
  // This dialog is really run with exec(); it finishes its work and closes by itself.
  if (dialog.objectName() == "fcopia") return dialog.exec();
  if (qobject_cast<QMessageBox*>(&dialog))
    return dialog.objectName() == "Question" ? QMessageBox::Cancel : QMessageBox::Ok;
  return QDialog::Rejected;
}

bool ScriptedInteraction::OpenWithDesktop(const QString& path) {
  opened.push_back(path);
  return desktopOpens;
}

ScriptedInteraction::Answer ChooseFile(const std::string& path) {
  return [path](QDialog& dialog) {
    static_cast<QFileDialog&>(dialog).selectFile(QString::fromStdString(path));
    return int(QDialog::Accepted);
  };
}

}  // namespace kv::test
