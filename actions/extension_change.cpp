#include "actions/extension_change.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/files/file_calls.h"

namespace kv {

std::string ExtensionOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot < nameStart) return {};
  return path.substr(dot);
}

std::string ChangedExtensionPath(const std::string& path, const std::string& newExtension) {
  std::string extension = ExtensionOf(path);
  const std::string stem = path.substr(0, path.size() - extension.size());
  if (!newExtension.empty()) return stem + "." + newExtension;
  if (extension.size() > 2) {
    extension[1] = 'V';
  } else {
    extension = ".VIR";
  }
  return stem + extension;
}

int RenameWithoutReplacingAt(int fromFolder, const std::string& from, int toFolder, const std::string& to) {
  if (sys::RenameNoReplaceAt(fromFolder, from, toFolder, to) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;

  // A file system that cannot rename without replacing: a second name made
  // with link() fails just the same when the new name is taken. Where links
  // are not possible either, the file keeps its name rather than risk
  // replacing another one.
  if (sys::LinkAt(fromFolder, from, toFolder, to) != 0) return errno;
  if (sys::UnlinkAt(fromFolder, from) == 0) return 0;
  const int error = errno;
  // The old name cannot go: take the new one back, so the file is still
  // known by the name the report shows.
  static_cast<void>(sys::UnlinkAt(toFolder, to));
  return error;
}

}  // namespace kv
