#pragma once
// Getting the first sectors of a drive. A drive is a mounted file system; its
// boot sector is the first 512 bytes of the block device behind the mount
// point. Reading a block device usually needs more rights than a desktop user
// has, so when the read fails an outside helper, the sector reader, is asked to
// write the sectors into a file: the boot sector, optionally followed by the
// partition sector, 512 bytes each.
//
// Both the device and the reader's file are read with a bound: nothing beyond
// the bytes asked for is read, and anything that is not a regular file or a
// block device (a FIFO that would block, a socket) is refused unopened.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace kv {

inline constexpr std::size_t kSectorSize = 512;

// The block device mounted at `driveRoot`, read from /proc/self/mountinfo;
// nullopt when the mount source is not a block device (tmpfs, a network share).
std::optional<std::string> MountedBlockDevice(const std::string& driveRoot);

// Reads the first sector of `device` into `sector`. True only when all 512
// bytes were read.
[[nodiscard]] bool ReadFirstSector(const std::string& device, std::span<std::uint8_t, kSectorSize> sector);

// Reads at most `into.size()` bytes from the start of the file at `path` and
// returns how many; 0 when it cannot be opened or read.
std::size_t ReadSectorFile(const std::string& path, std::span<std::uint8_t> into);

}  // namespace kv
