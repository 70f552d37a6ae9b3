#pragma once
// What the windows of the actions on infected files are given by the program.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "actions/outside_cleaner.h"
#include "ui/actions/action_animation.h"
#include "catalogue/catalogue_record.h"
#include "platform/driverlink/driver_link.h"

class QDialog;

namespace kv {

// The display text (UTF-8) of a catalogue message.
using MessageTextSource = std::function<std::string(MessageNumber)>;

struct ActionServices {
  MessageTextSource MessageText;
  // The one animation counter all action windows share.
  ActionAnimation& Animation;
  // The resident scanner, told to hold off while an action runs.
  DriverLink Driver;
  // The program folder, ending with "/": the outside cleaner lives there.
  std::string ProgramFolder;
  std::chrono::milliseconds CleanerTimeout = kCleanerTimeout;
  // Shows a window modally and gives its result: the program's UserInteraction,
  // which tests script. Both the destination dialog and the action window go
  // through it.
  std::function<int(QDialog&)> RunModal;
  // The mounted file systems the destination dialog offers (the main window's
  // drive list).
  std::vector<std::string> Drives;
};

}  // namespace kv
