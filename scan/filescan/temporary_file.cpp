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
  descriptor_ = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (descriptor_ < 0) return;
  created_ = true;
  path_ = std::move(pattern);
}

TemporaryFile::~TemporaryFile() {
  Close();
  if (created_) ::unlink(path_.c_str());
}

bool TemporaryFile::Close() {
  if (descriptor_ < 0) return true;
  const int result = ::close(descriptor_);
  descriptor_ = -1;
  return result == 0;
}

}  // namespace kv
