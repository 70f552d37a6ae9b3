#include "scan/filescan/temporary_file.h"

#include "platform/files/file_calls.h"

namespace kv {

TemporaryFile::TemporaryFile(const std::string& folder) {
  if (folder.empty()) return;
  std::string pattern = folder;
  if (pattern.back() != '/') pattern += '/';
  pattern += "ZIPXXXXXX";
  file_.Reset(sys::MakeTemporary(pattern));
  if (!file_.IsOpen()) return;
  created_ = true;
  path_ = std::move(pattern);
}

TemporaryFile::~TemporaryFile() {
  static_cast<void>(Close());
  if (created_) static_cast<void>(sys::Unlink(path_));
}

bool TemporaryFile::Close() { return !file_.Close(); }

}  // namespace kv
