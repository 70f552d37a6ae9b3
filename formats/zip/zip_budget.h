#pragma once
// Limits against archive bombs. A member's decoded output is cut at a fixed
// size, and all members of one top-level file, at every nesting level, share a
// budget: a small archive whose many directory entries point at the same
// highly compressed data (or that nests such archives) then costs at most the
// budget, however many times the data is decoded.
//
// Decoded bytes are not the only cost. Compressed data that decodes to
// nothing (a stream of empty blocks) costs its reading, and a member costs its
// headers even when nothing of it is decoded. So the budget also counts the
// compressed bytes read and the members visited; whichever runs out first
// ends the work on the file.

#include <cstdint>

namespace kv {

inline constexpr std::uint64_t kZipMemberLimit = std::uint64_t{256} << 20;  // 256 MiB
inline constexpr std::uint64_t kZipFileBudget = std::uint64_t{1} << 30;     // 1 GiB decoded
inline constexpr std::uint64_t kZipReadBudget = std::uint64_t{1} << 30;     // 1 GiB read
// Four archives of the most members one archive is scanned for: far beyond
// what archives people keep nest, far below the millions a small hostile
// file of shared nested archives would cost.
inline constexpr std::uint64_t kZipVisitBudget = std::uint64_t{4} * 65536;

// What is still allowed for one top-level file. Its owner (the file scanner)
// makes one per top-level file and hands it to every archive it opens for
// that file, nested ones included.
class ZipOutputBudget {
 public:
  explicit ZipOutputBudget(std::uint64_t total = kZipFileBudget, std::uint64_t read = kZipReadBudget,
                           std::uint64_t visits = kZipVisitBudget)
      : remaining_(total), readRemaining_(read), visitsRemaining_(visits) {}

  // Decoded bytes still allowed.
  std::uint64_t Remaining() const { return remaining_; }

  // Compressed bytes still allowed to be read.
  std::uint64_t ReadRemaining() const { return readRemaining_; }

  // Takes up to `count` decoded bytes and returns how many were granted.
  std::uint64_t Take(std::uint64_t count) { return Grant(remaining_, count); }
  // Takes up to `count` compressed bytes to read and returns how many were granted.
  std::uint64_t TakeRead(std::uint64_t count) { return Grant(readRemaining_, count); }
  // Takes one member visit; false when none is left.
  bool TakeVisit() { return Grant(visitsRemaining_, 1) == 1; }

  // Some part of the budget ran out: the file's work is over.
  bool Spent() const { return spent_; }

 private:
  std::uint64_t Grant(std::uint64_t& left, std::uint64_t count) {
    const std::uint64_t granted = count < left ? count : left;
    left -= granted;
    if (granted < count) spent_ = true;
    return granted;
  }

  std::uint64_t remaining_;
  std::uint64_t readRemaining_;
  std::uint64_t visitsRemaining_;
  bool spent_ = false;
};

}  // namespace kv
