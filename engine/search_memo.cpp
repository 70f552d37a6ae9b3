/*
 * Records, for each search key, which try positions are known to fail, and finds the next position
 * not known to fail. Positions below kDensePositions are bits in a vector per key, reached through
 * BitsOf; positions up to kPositionLimit go to far_, packed by FarKey.
 */
#include "engine/search_memo.h"

#include <algorithm>
#include <bit>

namespace kv {

std::vector<std::uint64_t>& SearchMemo::BitsOf(SearchKey search) {
  if (lastBits_ == nullptr || search != lastSearch_) {
    // Map nodes never move, so the pointer stays good as the map grows.
    lastBits_ = &bits_[search];
    lastSearch_ = search;
  }
  return *lastBits_;
}

std::uint32_t SearchMemo::FirstNotFailed(SearchKey search, std::uint32_t position, std::uint32_t end) {
  const std::vector<std::uint64_t>& bits = BitsOf(search);
  while (position < end) {
    if (position >= kDensePositions) {
      if (far_.count(FarKey(search, position)) == 0) return position;
      ++position;
      continue;
    }
    const std::size_t word = position / 64;
    // Bits past the vector's end were never set, so that position has not failed.
    if (word >= bits.size()) return position;
    // Shifting puts the current position at bit 0. For example, at position 70 with 70 and 71
    // failed, countr_zero gives 2, so the result is 72, capped at end.
    const std::uint64_t notFailed = ~bits[word] >> (position % 64);
    if (notFailed != 0) return std::min<std::uint32_t>(end, position + std::countr_zero(notFailed));
    position = static_cast<std::uint32_t>(word + 1) * 64;
  }
  return end;
}

void SearchMemo::RememberFailure(SearchKey search, std::uint32_t position) {
  if (position >= kPositionLimit) return;
  if (position >= kDensePositions) {
    far_.insert(FarKey(search, position));
    return;
  }
  std::vector<std::uint64_t>& bits = BitsOf(search);
  const std::size_t word = position / 64;
  if (word >= bits.size()) bits.resize(word + 1);
  bits[word] |= std::uint64_t{1} << (position % 64);
}

}  // namespace kv
