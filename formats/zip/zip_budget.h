#pragma once
// Limits against archive bombs. A member's decoded output is cut at a fixed
// size, and all members of one top-level file, at every nesting level, share a
// budget: a small archive whose many directory entries point at the same
// highly compressed data (or that nests such archives) then costs at most the
// budget, however many times the data is decoded.

#include <cstdint>

namespace kv {

inline constexpr std::uint64_t kZipMemberLimit = std::uint64_t{256} << 20;  // 256 MiB
inline constexpr std::uint64_t kZipFileBudget = std::uint64_t{1} << 30;     // 1 GiB

// The decoded bytes still allowed for one top-level file. Its owner (the file
// scanner) makes one per top-level file and hands it to every archive it opens
// for that file, nested ones included.
class ZipOutputBudget {
 public:
  explicit ZipOutputBudget(std::uint64_t total = kZipFileBudget) : remaining_(total) {}

  std::uint64_t Remaining() const { return remaining_; }

  // Takes up to `count` bytes and returns how many were granted.
  std::uint64_t Take(std::uint64_t count) {
    const std::uint64_t granted = count < remaining_ ? count : remaining_;
    remaining_ -= granted;
    return granted;
  }

 private:
  std::uint64_t remaining_;
};

}  // namespace kv
