#pragma once
// Opening and reading the files the programs are handed: scanned files,
// archives, documents, the catalogue, logs, settings. All of them are
// untrusted names: whatever sits under the name (a FIFO that would block, a
// socket, a device that never ends, a folder) is refused without waiting, and
// only regular files (and, where asked, block devices) are read.
//
// Reads are positioned (pread), so that several readers of one open file (a
// walk over an archive's directory and the decoding of a member) never move a
// shared position, and are retried when a signal interrupts them.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <system_error>

#include "platform/files/descriptor.h"

namespace kv {

// An open file and its size when it was opened. `Error` is empty when the
// open worked; a folder gives is_a_directory, anything else that is not a
// regular file (or an accepted block device) invalid_argument.
struct [[nodiscard]] OpenedFile {
  Descriptor File;
  std::uint64_t Size = 0;
  std::error_code Error;

  bool Ok() const { return !Error; }
};

// An existing regular file, opened for reading.
OpenedFile OpenForReading(const std::string& path);

// An existing regular file named `name` in the open folder `folderFd`,
// opened for reading: a walk opens what it meets relative to its folder, so
// the length of the whole path never matters. Without `followLink` a
// symbolic link under the name is refused.
OpenedFile OpenForReadingAt(int folderFd, const std::string& name, bool followLink);

// A second descriptor for the regular file open at `fd` (which stays open),
// with the file's size now. Reads are positioned, so the two never disturb
// each other.
OpenedFile ReopenForReading(int fd);

// An existing regular file, opened for reading and writing (documents whose
// macros are removed in place).
OpenedFile OpenForReadingAndWriting(const std::string& path);

// An existing regular file or block device, opened for reading (the first
// sectors of a drive). A block device reports its Size as 0.
OpenedFile OpenDeviceForReading(const std::string& path);

// How many bytes a transfer moved, and why it stopped early: `Error` is empty
// when it stopped at the end of the file (or moved everything).
struct [[nodiscard]] TransferCount {
  std::size_t Count = 0;
  std::error_code Error;
};

// Reads into `into` from `offset` until it is full, the file ends or a read
// fails. Offsets beyond what the system can address end the read like the
// end of the file.
TransferCount ReadAt(int fd, std::uint64_t offset, std::span<std::uint8_t> into);

// True when exactly into.size() bytes could be read at `offset`.
[[nodiscard]] inline bool ReadExactlyAt(int fd, std::uint64_t offset, std::span<std::uint8_t> into) {
  return ReadAt(fd, offset, into).Count == into.size();
}

}  // namespace kv
