#pragma once
// A file opened for reading, as the window reader and the scanners use it: read
// a block, go to an offset, ask the size. It keeps its own position and reads
// through the file layer, one positioned read per block.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/files/descriptor.h"

namespace kv {

class FileHandle {
 public:
  FileHandle() = default;
  // Reads from a file already open for reading (for a caller that opened it
  // itself); the handle owns it from then on.
  FileHandle(Descriptor file, std::uint64_t size) : file_(std::move(file)), size_(size) {}

  // Opens an existing regular file for reading; IsOpen() tells whether it
  // worked. Folders, FIFOs, sockets and devices are refused without waiting.
  static FileHandle OpenForReading(const std::string& path);

  bool IsOpen() const { return file_.IsOpen(); }

  // Reads up to `size` bytes at the current position, fewer only at the end of
  // the file. Empty when nothing could be read because of an error; an error
  // after some bytes came still delivers those bytes, as a short read.
  std::optional<std::size_t> Read(std::uint8_t* buffer, std::size_t size);

  // Sets the position, counted from the start of the file.
  bool SeekTo(std::uint64_t offset);

  // The size when the file was opened.
  std::optional<std::uint64_t> Size() const;

  void Close() { file_.Reset(); }

 private:
  Descriptor file_;
  std::uint64_t position_ = 0;
  std::uint64_t size_ = 0;
};

}  // namespace kv
