#pragma once
// Positioned reads from an open archive. They never move a shared file
// position, so the walk over the directory and the decoding of a member cannot
// disturb each other.

#include <cstddef>
#include <cstdint>
#include <span>

namespace kv {

// Reads up to out.size() bytes at `pos`; returns how many came. An error or
// the end of the file ends the read early.
std::size_t ReadAt(int fd, std::uint64_t pos, std::span<std::uint8_t> out);

// True when exactly out.size() bytes could be read at `pos`.
inline bool ReadExactlyAt(int fd, std::uint64_t pos, std::span<std::uint8_t> out) {
  return ReadAt(fd, pos, out) == out.size();
}

}  // namespace kv
