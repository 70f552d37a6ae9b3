/*
 * Writes each decoded window at the descriptor's current position and, when the member ends,
 * truncates the file there; a failed write or truncation stores its error code for Failed and
 * Error.
 */
#include "formats/zip/zip_writing_hook.h"

#include <unistd.h>

#include <cerrno>

#include "platform/files/file_writes.h"
#include "platform/files/file_calls.h"

namespace kv {

bool ZipWritingHook::FlushWindow(const ZipWindow& window) {
  if (const std::error_code error = WriteAll(fd_, {window.Data, window.Count})) {
    error_ = error;
    return false;
  }
  return true;
}

bool ZipWritingHook::EndMember() {
  const off_t end = ::lseek(fd_, 0, SEEK_CUR);
  if (end < 0 || sys::FTruncate(fd_, end) != 0) {
    error_ = std::error_code(errno, std::generic_category());
    return false;
  }
  return true;
}

}  // namespace kv
