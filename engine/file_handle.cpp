/*
 * FileHandle wraps a Descriptor together with its own position and the size taken at open. Each
 * Read is a positioned read at that position, which then advances by the count delivered.
 */
#include "engine/file_handle.h"

#include <cstdint>

#include "platform/files/file_reads.h"

namespace kv {

FileHandle FileHandle::OpenForReading(const std::string& path) {
  OpenedFile opened = kv::OpenForReading(path);
  if (!opened.Ok()) return FileHandle();
  return FileHandle(std::move(opened.File), opened.Size);
}

std::optional<std::size_t> FileHandle::Read(std::uint8_t* buffer, std::size_t size) {
  if (!IsOpen()) return std::nullopt;
  const TransferCount read = ReadAt(file_.Get(), position_, {buffer, size});
  if (read.Error && read.Count == 0) return std::nullopt;
  position_ += read.Count;
  return read.Count;
}

bool FileHandle::SeekTo(std::uint64_t offset) {
  // Seeking past the end is allowed; offsets above INT64_MAX are refused.
  if (!IsOpen() || offset > static_cast<std::uint64_t>(INT64_MAX)) return false;
  position_ = offset;
  return true;
}

std::optional<std::uint64_t> FileHandle::Size() const {
  if (!IsOpen()) return std::nullopt;
  return size_;
}

}  // namespace kv
