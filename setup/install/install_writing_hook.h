#pragma once
// The installer's window hook: writes every decoded window of a member into
// the file being installed, counts it into the installation's running total
// and lets the window show the progress and handle its events. A write that
// fails or stops short (a full disk) ends the member as an error; the CRC-32
// and the size of what was written are kept, so that the caller can tell a
// damaged archive from a good one.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/files/file_writes.h"
#include "formats/zip/zip_window.h"

namespace kv {

class InstallWritingHook : public ZipWindowHook {
 public:
  // `written` is called after each window with the number of bytes it held.
  // `write` is write(2) or a stand-in with its contract; empty means write(2).
  InstallWritingHook(int fd, WriteStep write, std::function<void(std::size_t)> written)
      : fd_(fd), write_(std::move(write)), written_(std::move(written)) {}

  bool FlushWindow(const ZipWindow& window) override;

  bool WriteFailed() const { return writeError_ != 0; }
  int WriteError() const { return writeError_; }  // errno of the failed write; ENOSPC for a short one
  std::uint64_t BytesWritten() const { return bytes_; }
  std::uint32_t Crc32() const { return crc_; }

 private:
  int fd_;
  WriteStep write_;
  std::function<void(std::size_t)> written_;
  int writeError_ = 0;
  std::uint64_t bytes_ = 0;
  std::uint32_t crc_ = 0;
};

}  // namespace kv
