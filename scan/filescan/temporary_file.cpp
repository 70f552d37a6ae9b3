/*
 * Makes a new file from a "ZIPXXXXXX" pattern under the given folder through sys::MakeTemporary
 * and keeps its descriptor. On destruction it closes that descriptor and unlinks the path, but
 * only if creation worked.
 */
#include "scan/filescan/temporary_file.h"

#include <cerrno>

#include "platform/files/file_calls.h"

namespace kv {

TemporaryFile::TemporaryFile(const std::string& folder) {
  if (folder.empty()) {
    error_ = std::make_error_code(std::errc::invalid_argument);
    return;
  }
  std::string pattern = folder;
  // Adds the slash only when it is missing, so "/tmp" and "/tmp/" give the same pattern.
  if (pattern.back() != '/') pattern += '/';
  pattern += "ZIPXXXXXX";
  file_.Reset(sys::MakeTemporary(pattern));
  if (!file_.IsOpen()) {
    error_ = std::error_code(errno, std::generic_category());
    return;
  }
  created_ = true;
  path_ = std::move(pattern);
}

TemporaryFile::~TemporaryFile() {
  static_cast<void>(Close());
  if (created_) static_cast<void>(sys::Unlink(path_));
}

std::error_code TemporaryFile::Close() { return file_.Close(); }

}  // namespace kv
