#include "scan/zip/zip_writing_hook.h"

#include <cerrno>

#include <unistd.h>

namespace kv {

bool ZipWritingHook::FlushWindow(const ZipWindow& window) {
  std::size_t done = 0;
  while (done < window.Count) {
    const ssize_t n = ::write(fd_, window.Data + done, window.Count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = true;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool ZipWritingHook::EndMember() {
  const off_t end = ::lseek(fd_, 0, SEEK_CUR);
  if (end < 0 || ::ftruncate(fd_, end) != 0) {
    failed_ = true;
    return false;
  }
  return true;
}

}  // namespace kv
