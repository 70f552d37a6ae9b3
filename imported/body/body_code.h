#pragma once
// Body signatures as the imported-set file stores them: the elements packed
// into bytes (the "code") that the matcher walks in place, with no parsing
// at load, and the key that finds a signature without trying all of them.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "imported/body/body_signature.h"

namespace kv {

// More elements than any real signature has; bounds the matcher's recursion.
inline constexpr std::size_t kMaxBodyElements = 256;
// Keys are 2 to 4 fixed bytes.
inline constexpr std::size_t kMaxBodyKeyLength = 4;

// Each element as one tag byte and its operands, little-endian:
//   Bytes   0, u16 n, n values          Masked 1, u16 n, n values, n masks
//   OneOf   2, u16 count, u16 length, count * length bytes
//   NoneOf  3, the same                 Gap    4, u32 min, u32 max
enum class BodyCodeTag : std::uint8_t { Bytes = 0, Masked = 1, OneOf = 2, NoneOf = 3, Gap = 4 };
std::vector<std::uint8_t> EncodeBodyElements(const std::vector<BodyElement>& elements);

// How many bytes the elements span: at least minLength; at most maxLength,
// or up to the window's end when `unbounded` (an unbounded gap).
struct BodyExtent {
  std::uint64_t minLength = 0;
  std::uint64_t maxLength = 0;
  bool unbounded = false;
};
BodyExtent ElementsExtent(const std::vector<BodyElement>& elements);

// A run of fixed bytes that every match holds at a distance of distanceMin
// to distanceMax bytes from its start.
struct BodyKey {
  std::array<std::uint8_t, kMaxBodyKeyLength> bytes{};
  std::uint8_t length = 0;
  std::uint32_t distanceMin = 0;
  std::uint32_t distanceMax = 0;
};
// The most selective key (longest, then nearest to a fixed distance, then of
// the least common bytes), or none when no two fixed bytes lie at a bounded
// distance from the start.
std::optional<BodyKey> ChooseBodyKey(const std::vector<BodyElement>& elements);

// The work all the body matches of one file may take, in steps (a start
// tried, a gap length tried). Real sets on real files use a tiny part of it;
// it bounds the time a pathological set or file can take (a large bucket of
// signatures with wide shifts over a window of their key bytes).
struct BodyMatchBudget {
  std::uint64_t steps = std::uint64_t{1} << 22;
  bool Spent() const { return steps == 0; }
};

// Whether `code` matches from file offset `start`, reading only the bytes of
// `window` (which begin at file offset `windowOffset`). Damaged code does not
// match; neither does a match that the budget does not cover.
bool MatchBodyCode(std::span<const std::uint8_t> code, std::span<const std::uint8_t> window,
                   std::uint64_t windowOffset, std::uint64_t start, BodyMatchBudget& budget);
bool MatchBodyCode(std::span<const std::uint8_t> code, std::span<const std::uint8_t> window,
                   std::uint64_t windowOffset, std::uint64_t start);

}  // namespace kv
