/*
 * Writes each decoded window to the installed file, then folds it into the running CRC-32, byte
 * count and progress callback.
 */
#include "setup/install/install_writing_hook.h"

#include <zlib.h>

namespace kv {

bool InstallWritingHook::FlushWindow(const ZipWindow& window) {
  if (const std::error_code error = WriteAll(fd_, {window.Data, window.Count}, write_)) {
    writeError_ = error.value();
    // A failed write leaves this window out of the CRC-32 and byte count.
    return false;
  }
  crc_ = static_cast<std::uint32_t>(::crc32(crc_, window.Data, static_cast<uInt>(window.Count)));
  bytes_ += window.Count;
  if (written_) written_(window.Count);
  return true;
}

}  // namespace kv
