#pragma once
// The registry, kept in a file: one section per key path, one "name=value"
// line per string value.
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Ostrelli\Karvelon\SHELL]
//   SHELL=/home/ann/Karvelon/KVSHELL.DLL
//
// Key paths and value names are matched without regard to case, as the
// registry matches them. The file is read and replaced as a whole for every
// change (see platform/files/whole_file.h), so a failed write leaves the
// previous file as it was; nothing is kept open.

#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace kv {

// The root key every path below starts from.
inline constexpr std::string_view kLocalMachine = "HKEY_LOCAL_MACHINE";

class Registry {
 public:
  explicit Registry(std::string file) : file_(std::move(file)) {}

  const std::string& File() const { return file_; }

  // Makes sure the key exists (an empty section when it is new). Fails when
  // the file exists but cannot be read, when it cannot be written, or when
  // the path cannot be a section name (empty, a line break, "]").
  std::error_code CreateKey(std::string_view keyPath) const;

  // Sets a string value of an existing or new key.
  std::error_code SetString(std::string_view keyPath, std::string_view name, std::string_view value) const;

  // The value, nullopt when the file, key or value is missing.
  std::optional<std::string> ReadString(std::string_view keyPath, std::string_view name) const;

  // True when the key exists.
  bool HasKey(std::string_view keyPath) const;

 private:
  std::string file_;
};

// "$XDG_CONFIG_HOME/karvelon/registry.ini" (see platform/paths/paths.h for
// how the folder is found); its folder is created when missing.
std::string DefaultRegistryFile();

}  // namespace kv
