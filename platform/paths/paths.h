#pragma once
// The folders the programs work from: their own folder (data files, lists,
// pictures), the folder for temporary files and the folder of the settings
// file. Every folder is returned with a trailing "/", so a file name can be
// appended to it directly.

#include <optional>
#include <string>

namespace kv {

// The folder of the running program file (from /proc/self/exe). Throws
// std::system_error when the link cannot be read.
std::string ProgramFolder();

// The platform's folder for temporary files ($TMPDIR, else /tmp). Throws
// std::filesystem::filesystem_error when that is not a folder.
std::string TempFolder();

// Where the settings folder lies for the given values of XDG_CONFIG_HOME and
// HOME (either may be null): "$XDG_CONFIG_HOME/karvelon/", else
// "$HOME/.config/karvelon/". Relative or empty values are not used, since they
// would put the settings wherever the program happens to be started; nullopt
// when neither can be used.
std::optional<std::string> SettingsFolderFor(const char* xdgConfigHome, const char* home);

// The settings folder for this process's environment (the password database's
// home folder when HOME is unusable), created with mode 0700 when missing. A
// folder that cannot be created is still returned: reads then give defaults and
// writes report their error. Throws std::runtime_error when no home folder is
// known at all.
std::string SettingsFolder();

// SettingsFolder() + "KARVELON.INI": the file of the scanner's settings, which
// the installer writes the language into.
std::string SettingsFilePath();

}  // namespace kv
