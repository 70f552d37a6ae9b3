#pragma once
// A group of program entries in the desktop's applications menu, in the
// freedesktop way: one .desktop file per entry under
// $XDG_DATA_HOME/applications, a .directory file that names the submenu
// under $XDG_DATA_HOME/desktop-directories, and a menu file under
// $XDG_CONFIG_HOME/menus/applications-merged that puts the entries into that
// submenu of the applications menu.
//
// Every file name carries the prefix "karvelon-" and is made from the group's
// and the entry's names (DesktopSlug), so installing again replaces the files
// of the earlier installation instead of adding to them.

#include <optional>
#include <string>
#include <vector>

#include "platform/files/whole_file.h"

namespace kv {

struct MenuLocations {
  std::string Applications;        // ends with "/"
  std::string DesktopDirectories;  // ends with "/"
  std::string MergedMenus;         // ends with "/"
};

// The folders for the given values of XDG_DATA_HOME, XDG_CONFIG_HOME and
// HOME (any may be null; relative values are not used): the XDG folder when
// set, else the default under HOME. nullopt when neither can be used.
std::optional<MenuLocations> MenuLocationsFor(const char* xdgDataHome, const char* xdgConfigHome,
                                              const char* home);

// The folders of this process's environment (the password database's home
// when HOME is unusable). Throws std::runtime_error when no home is known.
MenuLocations DefaultMenuLocations();

struct MenuItem {
  std::string Title;          // the entry's name in the menu (UTF-8)
  std::string Program;        // the program file it starts, an absolute path
  std::string WorkingFolder;  // the folder it starts in
  std::string Icon;           // the picture file shown beside the title, an absolute path; empty: none
};

// An entry whose program takes files and folders after "--": the file
// managers' "Open with" offers it for these types, and the entry has an
// action of this title that opens the selected ones.
struct OpensFiles {
  std::string ActionTitle;
  std::string MimeTypes;  // each ending with ";"
};

class MenuGroup {
 public:
  MenuGroup(MenuLocations locations, std::string name);

  // Writes the .directory file and the menu file, still without entries.
  // Missing folders are created.
  WriteStatus Create();

  // Writes the entry's .desktop file, then the menu file again with every
  // entry added so far.
  WriteStatus AddItem(const MenuItem& item, const std::optional<OpensFiles>& opens = std::nullopt);

  std::string DirectoryFile() const;
  std::string MenuFile() const;
  // The .desktop files written, in the order the entries were added.
  const std::vector<std::string>& DesktopFiles() const { return desktopFiles_; }

 private:
  std::string MenuText() const;

  MenuLocations locations_;
  std::string name_;
  std::string slug_;
  std::vector<std::string> desktopIds_;
  std::vector<std::string> desktopFiles_;
};

}  // namespace kv
