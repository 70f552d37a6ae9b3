#pragma once
// What the windows of the actions on infected files are given by the program.

#include <chrono>
#include <functional>
#include <string>

#include "actions/outside_cleaner.h"
#include "ui/actions/action_animation.h"
#include "catalogue/catalogue_record.h"
#include "platform/driverlink/driver_link.h"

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
};

}  // namespace kv
