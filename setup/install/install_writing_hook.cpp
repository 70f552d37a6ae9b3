#include "setup/install/install_writing_hook.h"

#include <unistd.h>
#include <zlib.h>

#include <cerrno>

namespace kv {

bool InstallWritingHook::FlushWindow(const ZipWindow& window) {
  std::size_t done = 0;
  while (done < window.Count) {
    errno = 0;
    const ssize_t n = write_ ? write_(fd_, window.Data + done, window.Count - done)
                             : ::write(fd_, window.Data + done, window.Count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // write(2) returns 0 only when nothing more fits; take it as a full disk.
      writeError_ = n < 0 && errno != 0 ? errno : ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  crc_ = static_cast<std::uint32_t>(::crc32(crc_, window.Data, static_cast<uInt>(window.Count)));
  bytes_ += window.Count;
  if (written_) written_(window.Count);
  return true;
}

}  // namespace kv
