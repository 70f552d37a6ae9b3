/*
 * Works out where the per-user menu files go and writes a menu group into them: a .directory file
 * that names the submenu, one .desktop file per entry, and a merged .menu file that lists the
 * entries. MenuLocationsFor and DefaultMenuLocations pick the folders from the XDG variables, from
 * HOME, or from the password database. A MenuGroup keeps the ids and paths of the entries written
 * since its last Create. Create and each AddItem rewrite the .menu file from that list, so entries
 * added before a Create drop out of the menu.
 */
#include "platform/menuentries/menu_group.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "platform/menuentries/desktop_entry.h"

namespace kv {

namespace {

constexpr const char* kPrefix = "karvelon-";

// Only absolute paths count, so null, empty and relative values are all refused.
bool IsUsableBase(const char* value) { return value != nullptr && value[0] == '/'; }

// Trailing slashes are stripped before appending, so "/home/u/" with "/.config" gives
// "/home/u/.config", and a base of "/" yields "/.config".
std::string Folder(std::string base, const char* below) {
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + below;
}

std::string HomeFromPasswordDatabase() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // When sysconf reports no limit (a value of zero or less), a 16384-byte buffer is used instead.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A failed lookup, a missing entry for the user, or a relative home all give an empty string,
  // which callers read as "no home".
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      !IsUsableBase(found->pw_dir))
    return {};
  return found->pw_dir;
}

std::string EscapeXml(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

WriteStatus WriteFile(const std::string& path, const std::string& text) {
  std::error_code error;
  // Missing parent folders are created first, and a failure there stops the write before
  // ReplaceWholeFile is reached.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  if (error) return WriteStatus::Failed(path, error);
  return ReplaceWholeFile(path, text);
}

}  // namespace

std::optional<MenuLocations> MenuLocationsFor(const char* xdgDataHome, const char* xdgConfigHome,
                                              const char* home) {
  const bool haveHome = IsUsableBase(home);
  // Each of the two bases needs either its own XDG value or a usable HOME. With HOME alone, both
  // fall back to the defaults below it.
  if (!(IsUsableBase(xdgDataHome) || haveHome) || !(IsUsableBase(xdgConfigHome) || haveHome)) return std::nullopt;
  const std::string data = IsUsableBase(xdgDataHome) ? Folder(xdgDataHome, "") : Folder(home, "/.local/share");
  const std::string config = IsUsableBase(xdgConfigHome) ? Folder(xdgConfigHome, "") : Folder(home, "/.config");
  return MenuLocations{data + "/applications/", data + "/desktop-directories/",
                       config + "/menus/applications-merged/"};
}

MenuLocations DefaultMenuLocations() {
  const char* home = std::getenv("HOME");
  std::string fallback;
  if (!IsUsableBase(home)) {
    fallback = HomeFromPasswordDatabase();
    // home then points into fallback, which stays alive until MenuLocationsFor has returned.
    home = fallback.empty() ? nullptr : fallback.c_str();
  }
  std::optional<MenuLocations> locations =
      MenuLocationsFor(std::getenv("XDG_DATA_HOME"), std::getenv("XDG_CONFIG_HOME"), home);
  if (!locations) throw std::runtime_error("No home folder is known for the menu entries");
  return *locations;
}

MenuGroup::MenuGroup(MenuLocations locations, std::string name)
    : locations_(std::move(locations)), name_(std::move(name)), slug_(DesktopSlug(name_)) {}

std::string MenuGroup::DirectoryFile() const {
  return locations_.DesktopDirectories + kPrefix + slug_ + ".directory";
}

std::string MenuGroup::MenuFile() const { return locations_.MergedMenus + kPrefix + slug_ + ".menu"; }

std::string MenuGroup::MenuText() const {
  std::string text =
      "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
      " \"http://www.freedesktop.org/standards/menu-spec/1.0/menu.dtd\">\n"
      "<Menu>\n"
      "  <Name>Applications</Name>\n"
      "  <Menu>\n"
      "    <Name>" + std::string(kPrefix) + slug_ + "</Name>\n"
      "    <Directory>" + EscapeXml(std::filesystem::path(DirectoryFile()).filename().string()) + "</Directory>\n"
      "    <Include>\n";
  // Ids are listed in the order they were added, each as a Filename inside the submenu's Include.
  for (const std::string& id : desktopIds_) text += "      <Filename>" + EscapeXml(id) + "</Filename>\n";
  text +=
      "    </Include>\n"
      "  </Menu>\n"
      "</Menu>\n";
  return text;
}

WriteStatus MenuGroup::Create() {
  // Forgetting the earlier entries means the menu file written below lists none of them.
  desktopIds_.clear();
  desktopFiles_.clear();
  const std::string directory =
      "[Desktop Entry]\n"
      "Type=Directory\n"
      "Name=" + EscapeDesktopValue(name_) + "\n";
  // The .directory file is written first, and when it fails the menu file is not touched.
  if (WriteStatus status = WriteFile(DirectoryFile(), directory); !status.Ok()) return status;
  return WriteFile(MenuFile(), MenuText());
}

WriteStatus MenuGroup::AddItem(const MenuItem& item, const std::optional<OpensFiles>& opens) {
  const std::string base = std::string(kPrefix) + slug_ + "-" + DesktopSlug(item.Title);
  std::string id = base + ".desktop";
  // A title slug already used in this group gets a counter: a second "Scan" becomes
  // karvelon-<group>-scan-2.desktop and a third becomes ...-scan-3.desktop.
  for (int n = 2; std::find(desktopIds_.begin(), desktopIds_.end(), id) != desktopIds_.end(); ++n)
    id = base + "-" + std::to_string(n) + ".desktop";

  // For an entry that opens files, the %F field code is appended outside the quoted arguments, so
  // it is not doubled. The desktop then puts the selected files after the "--" argument.
  const std::string exec = opens ? ExecValue({item.Program, "--"}) + " %F" : ExecValue({item.Program});
  std::string entry =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Version=1.0\n"
      "Name=" + EscapeDesktopValue(item.Title) + "\n"
      "Exec=" + exec + "\n"
      "Path=" + EscapeDesktopValue(item.WorkingFolder) + "\n" +
      (item.Icon.empty() ? std::string() : "Icon=" + EscapeDesktopValue(item.Icon) + "\n") +
      "Terminal=false\n"
      "Categories=System;Security;\n";
  if (opens) {
    // MimeTypes is written as given, without escapes, and the scan action reuses the entry's own
    // Exec line.
    entry += "MimeType=" + opens->MimeTypes + "\n"
             "Actions=scan;\n"
             "\n"
             "[Desktop Action scan]\n"
             "Name=" + EscapeDesktopValue(opens->ActionTitle) + "\n"
             "Exec=" + exec + "\n";
  }
  const std::string file = locations_.Applications + id;
  // The id is recorded only after its .desktop file was written, so a failed write leaves both the
  // list and the menu file unchanged.
  if (WriteStatus status = WriteFile(file, entry); !status.Ok()) return status;
  desktopIds_.push_back(id);
  desktopFiles_.push_back(file);
  return WriteFile(MenuFile(), MenuText());
}

}  // namespace kv
