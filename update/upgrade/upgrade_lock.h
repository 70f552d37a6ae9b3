#pragma once
// What an upgrade holds while it changes a program folder, and what it clears
// away first.
//
// The lock is an flock(2) on a file in the program folder, so the window and
// kvupdate (or two kvupdate runs from cron) never unpack into one folder at
// once; the kernel lets it go when its holder ends, however it ends, so a
// killed run leaves no stale lock behind. The file itself stays.

#include <string>

#include "platform/files/descriptor.h"

namespace kv {

inline constexpr const char* kUpgradeLockFile = ".kvupdate.lock";
// Every temporary name of an upgrade starts with this: the downloads, the
// members being unpacked, the second names of the files being replaced.
inline constexpr const char* kUpgradeTemporaryPrefix = ".kvupgrade-";

class UpgradeLock {
 public:
  enum class State {
    Held,         // this object holds the lock
    Busy,         // another upgrade holds it
    NotWritable,  // the program folder cannot be written by this user
    Failed,       // the lock file could not be opened or locked otherwise (Error())
  };

  // Takes the lock of `programFolder` (ending in "/") without waiting.
  explicit UpgradeLock(const std::string& programFolder);

  State Result() const { return state_; }
  int Error() const { return error_; }

 private:
  Descriptor file_;
  State state_ = State::Failed;
  int error_ = 0;
};

// Removes what an earlier upgrade, killed half-way, left in the program folder
// and the folders below it: every file whose name starts with
// kUpgradeTemporaryPrefix. Only to be called while holding the lock. Symbolic
// links to folders are not followed.
void RemoveUpgradeLeftovers(const std::string& programFolder);

}  // namespace kv
