#pragma once
// Everything the installation touches outside its destination folder, and
// the system calls tests replace: where the settings file, the registry and
// the menu entries live, how free space is measured, how bytes are written,
// and how the installed program is started.

#include <functional>
#include <string>
#include <vector>

#include "platform/filemanager/file_manager_entries.h"
#include "platform/menuentries/menu_group.h"
#include "platform/process/start_detached.h"
#include "setup/install/install_writing_hook.h"
#include "setup/install/required_space.h"

namespace kv {

using StartFunction =
    std::function<DetachedStart(const std::vector<std::string>& argv, const std::string& workingFolder)>;

struct InstallerServices {
  std::string SettingsFile;  // the scanner's KARVELON.INI
  std::string RegistryFile;  // the file-backed registry
  MenuLocations Menus;
  FileManagerLocations FileManagers;  // the file managers' "scan this" entries
  FreeSpaceFunction FreeSpace;  // free bytes for a destination path
  WriteStep Write;              // writes the installed files' bytes
  StartFunction Start;          // starts the installed scanner
};

// The real ones: the settings file and registry under $XDG_CONFIG_HOME, the
// menus of the XDG folders, statvfs, write(2) and a detached posix_spawn.
// Throws std::runtime_error when no home folder is known.
InstallerServices DefaultInstallerServices();

}  // namespace kv
