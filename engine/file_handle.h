#pragma once
// A file opened for reading, as the window reader and the scanners use it: read
// a block, go to an offset, ask the size. It owns a POSIX descriptor and closes
// it when it goes, so no early return can leak one.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace kv {

class FileHandle {
 public:
  FileHandle() = default;
  ~FileHandle();
  FileHandle(FileHandle&& other) noexcept;
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  // Opens an existing regular file for reading; IsOpen() tells whether it
  // worked. Folders, FIFOs, sockets and devices are refused without waiting.
  static FileHandle OpenForReading(const std::string& path);

  bool IsOpen() const { return descriptor_ >= 0; }

  // Reads up to `size` bytes at the current position, fewer only at the end of
  // the file. Empty when nothing could be read because of an error.
  std::optional<std::size_t> Read(std::uint8_t* buffer, std::size_t size);

  // Sets the position, counted from the start of the file.
  bool SeekTo(std::uint64_t offset);

  // The size when the file was opened.
  std::optional<std::uint64_t> Size() const;

  void Close();

 private:
  explicit FileHandle(int descriptor) : descriptor_(descriptor) {}
  int descriptor_ = -1;
  // Reads go through pread at this position: one system call per block.
  std::uint64_t position_ = 0;
  std::uint64_t size_ = 0;
};

}  // namespace kv
