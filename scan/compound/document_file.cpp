#include "scan/compound/document_file.h"

#include <algorithm>

#include "platform/files/file_reads.h"
#include "platform/files/file_writes.h"

namespace kv {

bool DocumentFile::Open(const std::string& path, DocumentAccess access) {
  return Open(access == DocumentAccess::ReadWrite ? OpenForReadingAndWriting(path) : OpenForReading(path));
}

bool DocumentFile::Open(OpenedFile opened) {
  Close();
  if (!opened.Ok()) return false;
  file_ = std::move(opened.File);
  size_ = opened.Size;
  return true;
}

void DocumentFile::Close() {
  file_.Reset();
  size_ = 0;
  diskError_.clear();
}

std::size_t DocumentFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) const {
  if (!IsOpen()) return 0;
  const TransferCount read = kv::ReadAt(file_.Get(), offset, buffer);
  if (read.Error && !diskError_) diskError_ = read.Error;
  return read.Count;
}

std::size_t DocumentFile::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> data) {
  if (!IsOpen() || offset >= size_) return 0;
  const std::size_t allowed = static_cast<std::size_t>(std::min<std::uint64_t>(data.size(), size_ - offset));
  const TransferCount written = kv::WriteAt(file_.Get(), offset, data.first(allowed));
  if (written.Error && !diskError_) diskError_ = written.Error;
  return written.Count;
}

}  // namespace kv
