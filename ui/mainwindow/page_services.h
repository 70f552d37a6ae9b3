#pragma once
// What the main window gives each of its pages: the catalogue's texts, the
// user's answers to dialogs, the pictures and the screen's colour depth, the
// error box, where the program's files are, and the window's busy state, which
// long work started from a page enters.

#include <QString>
#include <functional>
#include <string>

#include "catalogue/catalogue_record.h"
#include "catalogue/message_catalogue.h"
#include "ui/interaction/user_interaction.h"
#include "ui/mainwindow/busy_state.h"
#include "ui/reportdrawing/report_drawing.h"

class QDialog;

namespace kv {

struct PageServices {
  const MessageCatalogue& Catalogue;
  UserInteraction& Interaction;
  BusyState& Busy;
  PictureLoader LoadPicture;
  int ColourDepth = 32;
  std::string ProgramFolder;  // ending with "/"
  std::string SettingsFile;
  // The application's error box.
  std::function<void(const std::string&)> ShowError;

  // The display text of a message, for a control or for a dialog's services.
  QString Text(MessageNumber number) const { return QString::fromStdString(Catalogue.GetDisplayText(number)); }
  std::function<std::string(MessageNumber)> MessageText() const {
    return [&catalogue = Catalogue](MessageNumber number) { return catalogue.GetDisplayText(number); };
  }
  // Runs a dialog modally through the user interaction.
  std::function<int(QDialog&)> RunModal() const {
    return [&interaction = Interaction](QDialog& dialog) { return interaction.RunModal(dialog); };
  }
};

}  // namespace kv
