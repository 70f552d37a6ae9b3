#pragma once
// The tries of window searches that already failed, for one window (see
// signature_interpreter.h for why they are kept).
//
// Nested searches come back to the same places about a hundred times per
// level, so passing over a place must cost next to nothing: each search keeps
// a bit per input position, the search asked about last is found without a
// lookup, and a run of failed tries is passed over 64 at a time. Positions
// past the dense range (a skip far past the window) go to a set of their own.

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kv {

class SearchMemo {
 public:
  // Names one window search of one signature (at most 35 bits).
  using SearchKey = std::uint64_t;
  // Positions at and past this are not remembered.
  static constexpr std::uint32_t kPositionLimit = 1u << 29;

  // The first position in [position, end) whose try is not known to fail;
  // `end` when every one is.
  std::uint32_t FirstNotFailed(SearchKey search, std::uint32_t position, std::uint32_t end);
  void RememberFailure(SearchKey search, std::uint32_t position);

 private:
  // 16 KiB of bits per search at the most; a window of 4000 bytes needs 500.
  static constexpr std::uint32_t kDensePositions = 1u << 17;

  std::vector<std::uint64_t>& BitsOf(SearchKey search);
  static std::uint64_t FarKey(SearchKey search, std::uint32_t position) { return search << 29 | position; }

  std::unordered_map<SearchKey, std::vector<std::uint64_t>> bits_;
  SearchKey lastSearch_ = 0;
  std::vector<std::uint64_t>* lastBits_ = nullptr;
  std::unordered_set<std::uint64_t> far_;
};

}  // namespace kv
