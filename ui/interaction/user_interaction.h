#pragma once
// What a window asks of the user and of the desktop outside its own
// controls: modal dialogs (message boxes, file and print dialogs, the splash
// window, the path editor) and opening a document with the desktop's handler.
// The program uses this class as it stands; tests put a scripted one in its
// place, so that no dialog ever waits for a click.

#include <QString>

class QDialog;

namespace kv {

class UserInteraction {
 public:
  virtual ~UserInteraction() = default;

  // Shows `dialog` modally and returns its result: QDialog::Accepted or
  // Rejected, or for a message box the standard button chosen.
  virtual int RunModal(QDialog& dialog);

  // Opens the file with the desktop's handler for its kind; false when none
  // took it.
  virtual bool OpenWithDesktop(const QString& path);
};

}  // namespace kv
