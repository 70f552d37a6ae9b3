#include "platform/paths/paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace kv {

namespace {

std::string WithTrailingSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

bool IsUsableBase(const char* value) { return value != nullptr && value[0] == '/'; }

// Drops the trailing slashes of a base folder ("/x/" -> "/x"; "/" -> "").
std::string WithoutTrailingSlashes(std::string folder) {
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  return folder;
}

std::optional<std::string> PasswordHome() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return std::nullopt;
  }
  if (!IsUsableBase(found->pw_dir)) return std::nullopt;
  return std::string(found->pw_dir);
}

// Creates each missing folder of `folder` with mode 0700, as the base
// directory rules ask for the folders a program makes for its own files.
void CreateFolders(const std::string& folder) {
  for (std::size_t slash = folder.find('/', 1); slash != std::string::npos;
       slash = folder.find('/', slash + 1)) {
    const std::string prefix = folder.substr(0, slash);
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return;
  }
}

}  // namespace

std::string ProgramFolder() {
  std::string target(256, '\0');
  for (;;) {
    const ssize_t length = ::readlink("/proc/self/exe", target.data(), target.size());
    if (length < 0) throw std::system_error(errno, std::generic_category(), "/proc/self/exe");
    if (static_cast<std::size_t>(length) < target.size()) {
      target.resize(static_cast<std::size_t>(length));
      break;
    }
    target.resize(target.size() * 2);
  }
  // Only the folder part is kept, so a program file replaced while running
  // (the link then reads "... (deleted)") still gives the right folder.
  return target.substr(0, target.rfind('/') + 1);
}

std::string TempFolder() { return WithTrailingSlash(std::filesystem::temp_directory_path().string()); }

std::optional<std::string> SettingsFolderFor(const char* xdgConfigHome, const char* home) {
  if (IsUsableBase(xdgConfigHome)) return WithoutTrailingSlashes(xdgConfigHome) + "/karvelon/";
  if (IsUsableBase(home)) return WithoutTrailingSlashes(home) + "/.config/karvelon/";
  return std::nullopt;
}

std::string SettingsFolder() {
  std::optional<std::string> folder = SettingsFolderFor(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  if (!folder) {
    const std::optional<std::string> home = PasswordHome();
    if (home) folder = SettingsFolderFor(nullptr, home->c_str());
  }
  if (!folder) throw std::runtime_error("No home folder is known for the settings file");
  CreateFolders(*folder);
  return *folder;
}

std::string SettingsFilePath() { return SettingsFolder() + "KARVELON.INI"; }

}  // namespace kv
