#pragma once
// The open document file of the compound reader: positioned reads and writes
// that never grow the file. A write that would pass the end of the file is cut
// at the end, so a hostile sector number can never append to a user's document.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <system_error>

#include "platform/files/descriptor.h"
#include "platform/files/file_reads.h"

namespace kv {

enum class DocumentAccess { Read, ReadWrite };

class DocumentFile {
 public:
  // Opens an existing regular file. Anything else (missing, a folder, a FIFO,
  // a device) is refused, so the reader never blocks on a pipe.
  [[nodiscard]] bool Open(const std::string& path, DocumentAccess access);
  // Takes a file the caller opened; false when that open failed.
  [[nodiscard]] bool Open(OpenedFile opened);
  void Close();
  bool IsOpen() const { return file_.IsOpen(); }
  int Fd() const { return file_.Get(); }

  // Size when the file was opened; writes are kept inside it.
  std::uint64_t Size() const { return size_; }

  // Both return the bytes transferred, fewer on end of file or error.
  std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) const;
  std::size_t WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data);

  // The first error the system reported for a read or a write since the file
  // was opened: a transfer cut short by the disk, not by the end of the file.
  std::error_code DiskError() const { return diskError_; }

 private:
  Descriptor file_;
  std::uint64_t size_ = 0;
  mutable std::error_code diskError_;
};

}  // namespace kv
