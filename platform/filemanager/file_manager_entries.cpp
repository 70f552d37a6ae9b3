/*
 * Works out where per-user file manager integrations live and writes them. There are three kinds:
 * a service-menu desktop file, shell scripts in three script folders and an action merged into an
 * XML actions file. Each runs the program with the selected files after "--". Locations come from
 * the XDG data and config homes, falling back to folders under the home directory; relative values
 * are ignored. WriteFileManagerEntries attempts every file and returns only the failures, creating
 * parent folders as needed.
 */
#include "platform/filemanager/file_manager_entries.h"

#include <filesystem>

#include "platform/filemanager/thunar_actions.h"
#include "platform/menuentries/desktop_entry.h"

namespace kv {

namespace {

// Only an absolute value is usable as a base, and a null pointer counts as unset.
bool IsUsableBase(const char* value) { return value != nullptr && value[0] == '/'; }

std::string Base(const char* xdg, const char* home, const char* belowHome) {
  // Trailing slashes are trimmed while a lone "/" is kept; example: "/data//" becomes "/data".
  std::string base = IsUsableBase(xdg) ? std::string(xdg) : std::string(home) + belowHome;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base;
}

// Dolphin runs only a service menu of the user's that may be executed, and
// the file managers only scripts that may.
constexpr unsigned kExecutable = 0777;

// Missing parent folders are created first; if that fails, the failure is reported against the
// file's own path.
WriteStatus WriteMade(const std::string& path, const std::string& text, unsigned mode = 0666) {
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  if (error) return WriteStatus::Failed(path, error);
  return ReplaceWholeFile(path, text, mode);
}

WriteStatus MergeIntoThunarActions(const std::string& path, const std::string& program, const std::string& icon) {
  const FileContents old = ReadWholeFile(path);
  // A missing file is no error: the merge gets std::nullopt instead of the old bytes.
  const bool none = old.Error == std::errc::no_such_file_or_directory;
  if (old.Error && !none) return WriteStatus::Failed(path, old.Error);
  const ThunarAction action{std::string(kThunarActionId), std::string(kScanActionTitle),
                            std::string(kScanActionDescription), icon, ThunarCommand(program)};
  const MergedThunarActions merged =
      MergeThunarAction(none ? std::nullopt : std::optional<std::string_view>(old.Bytes), action);
  // When the merge yields no text, the file is left untouched and the failure is reported as an
  // illegal byte sequence.
  if (!merged.Text) return WriteStatus::Failed(path, std::make_error_code(std::errc::illegal_byte_sequence));
  return WriteMade(path, *merged.Text);
}

}  // namespace

std::optional<FileManagerLocations> FileManagerLocationsFor(const char* xdgDataHome, const char* xdgConfigHome,
                                                            const char* home) {
  const bool haveHome = IsUsableBase(home);
  // Each of the two bases needs either its own usable XDG value or a usable home; example:
  // XDG_DATA_HOME unset, XDG_CONFIG_HOME=/c and a relative HOME give nothing.
  if (!(IsUsableBase(xdgDataHome) || haveHome) || !(IsUsableBase(xdgConfigHome) || haveHome)) return std::nullopt;
  const std::string data = Base(xdgDataHome, home, "/.local/share");
  const std::string config = Base(xdgConfigHome, home, "/.config");
  const std::string script = "/" + std::string(kScanActionTitle);
  return FileManagerLocations{data + "/kio/servicemenus/karvelon-scan.desktop",
                              {data + "/nautilus/scripts" + script, data + "/nemo/scripts" + script,
                               config + "/caja/scripts" + script},
                              config + "/Thunar/uca.xml"};
}

FileManagerLocations FileManagerLocationsBeside(const MenuLocations& menus) {
  auto above = [](std::string folder, std::string_view below) {
    // Strips the known trailing folder to get back the base; example:
    // "/h/.local/share/applications/" becomes "/h/.local/share".
    if (folder.ends_with(below)) folder.resize(folder.size() - below.size());
    return folder;
  };
  const std::string data = above(menus.Applications, "/applications/");
  const std::string config = above(menus.MergedMenus, "/menus/applications-merged/");
  // With no home passed, both derived bases must start with '/', since the optional is
  // dereferenced without a check.
  return *FileManagerLocationsFor(data.c_str(), config.c_str(), nullptr);
}

std::string DolphinServiceMenuText(const std::string& program, const std::string& icon) {
  // The "--" before %F keeps file names starting with '-' from being read as options.
  return "[Desktop Entry]\n"
         "Type=Service\n"
         "MimeType=" + std::string(kScannedMimeTypes) + "\n"
         "Actions=scan;\n"
         "X-KDE-ServiceTypes=KonqPopupMenu/Plugin\n"
         "X-KDE-Priority=TopLevel\n"
         "\n"
         "[Desktop Action scan]\n"
         "Name=" + EscapeDesktopValue(kScanActionTitle) + "\n" +
         (icon.empty() ? std::string() : "Icon=" + EscapeDesktopValue(icon) + "\n") +
         "Exec=" + ExecValue({program, "--"}) + " %F\n";
}

// exec replaces the shell with the program, and the quoted program path stays one word whatever it
// contains.
std::string FileManagerScriptText(const std::string& program) {
  // The file managers pass the selected files as the arguments, each whole.
  return "#!/bin/sh\n"
         "# " + std::string(kScanActionDescription) + ".\n"
         "exec " + ShellQuote(program) + " -- \"$@\"\n";
}

// %F is left unquoted, for the file manager to expand into the selected files.
std::string ThunarCommand(const std::string& program) { return ShellQuote(program) + " -- %F"; }

std::vector<WriteStatus> WriteFileManagerEntries(const FileManagerLocations& where, const std::string& program,
                                                 const std::string& icon) {
  std::vector<WriteStatus> failures;
  auto keep = [&failures](WriteStatus status) {
    if (!status.Ok()) failures.push_back(std::move(status));
  };
  // Every write is attempted even after an earlier one failed; an empty result means all of them
  // succeeded.
  keep(WriteMade(where.DolphinServiceMenu, DolphinServiceMenuText(program, icon), kExecutable));
  for (const std::string& script : where.ScriptFiles) keep(WriteMade(script, FileManagerScriptText(program), kExecutable));
  keep(MergeIntoThunarActions(where.ThunarActions, program, icon));
  return failures;
}

}  // namespace kv
