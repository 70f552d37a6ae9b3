#include "scan/zip/zip_writing_hook.h"

#include <unistd.h>

#include "platform/files/file_writes.h"
#include "platform/files/file_calls.h"

namespace kv {

bool ZipWritingHook::FlushWindow(const ZipWindow& window) {
  if (WriteAll(fd_, {window.Data, window.Count})) {
    failed_ = true;
    return false;
  }
  return true;
}

bool ZipWritingHook::EndMember() {
  const off_t end = ::lseek(fd_, 0, SEEK_CUR);
  if (end < 0 || sys::FTruncate(fd_, end) != 0) {
    failed_ = true;
    return false;
  }
  return true;
}

}  // namespace kv
