#include "scan/filescan/temporary_file.h"

#include <stdlib.h>
#include <unistd.h>

#include <fcntl.h>

namespace kv {

TemporaryFile::TemporaryFile(const std::string& folder) {
  if (folder.empty()) return;
  std::string pattern = folder;
  if (pattern.back() != '/') pattern += '/';
  pattern += "ZIPXXXXXX";
  file_.Reset(::mkostemp(pattern.data(), O_CLOEXEC));
  if (!file_.IsOpen()) return;
  created_ = true;
  path_ = std::move(pattern);
}

TemporaryFile::~TemporaryFile() {
  static_cast<void>(Close());
  if (created_) ::unlink(path_.c_str());
}

bool TemporaryFile::Close() { return !file_.Close(); }

}  // namespace kv
