#pragma once
// "Scan with Karvelon" in the file managers' context menus, for one user:
// Dolphin's service menu, a script for Nautilus, Nemo and Caja (their
// Scripts submenu), and a custom action in Thunar's uca.xml. Each starts the
// scanner with "--" and the selected files and folders, so a name that
// starts with "-" is never taken for an option.
//
// Thunar's file is the user's own: our action is merged into it (see
// thunar_actions.h), never written over the user's actions. The other files
// are ours alone and carry "karvelon" in their names.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/whole_file.h"
#include "platform/menuentries/menu_group.h"

namespace kv {

inline constexpr std::string_view kScanActionTitle = "Scan with Karvelon";
inline constexpr std::string_view kScanActionDescription = "Scans the selected files and folders in Karvelon's window";
// The media types a desktop entry opens: folders, and every file (each type
// comes down from application/octet-stream).
inline constexpr std::string_view kScannedMimeTypes = "inode/directory;application/octet-stream;";
// What marks our action in Thunar's file.
inline constexpr std::string_view kThunarActionId = "karvelon-scan-with-karvelon";

struct FileManagerLocations {
  std::string DolphinServiceMenu;          // the service menu's file
  std::vector<std::string> ScriptFiles;    // the script, once per file manager
  std::string ThunarActions;               // uca.xml
};

// The files for the given values of XDG_DATA_HOME, XDG_CONFIG_HOME and HOME
// (relative values are not used): under the XDG folder when set, else the
// default under HOME. nullopt when neither can be used.
std::optional<FileManagerLocations> FileManagerLocationsFor(const char* xdgDataHome, const char* xdgConfigHome,
                                                            const char* home);

// The files in the same data and configuration folders as `menus`.
FileManagerLocations FileManagerLocationsBeside(const MenuLocations& menus);

// The texts, for `program` (an absolute path) and `icon` (a picture file).
std::string DolphinServiceMenuText(const std::string& program, const std::string& icon);
std::string FileManagerScriptText(const std::string& program);
std::string ThunarCommand(const std::string& program);

// Writes every entry, making the folders they need; a failure of one does
// not keep the others from being written. Returns the failures.
std::vector<WriteStatus> WriteFileManagerEntries(const FileManagerLocations& where, const std::string& program,
                                                 const std::string& icon);

}  // namespace kv
