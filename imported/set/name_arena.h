#pragma once
// The names of an import, each kept once: millions of hashes share far fewer
// names than a string per hash would hold. A name's number is the offset of
// its entry in the arena, which is written as the file's name section as it
// stands (u16 length, then the bytes).

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "imported/set/growing_array.h"

namespace kv {

inline constexpr std::size_t kMaxNameLength = 1024;

class NameArena {
 public:
  NameArena();
  // The number of `name` (cut to kMaxNameLength bytes), added when new.
  std::uint32_t Intern(std::string_view name);
  std::optional<std::uint32_t> Find(std::string_view name) const;
  std::span<const std::uint8_t> Bytes() const { return {bytes_.Data(), bytes_.Size()}; }
  // Forgets the look-up table (the names stay): Intern and Find may not be
  // called any more, and the memory goes back before a write sorts.
  void DropIndex();

 private:
  std::string_view At(std::uint32_t number) const;
  std::size_t SlotOf(std::string_view name) const;
  void Grow();

  GrowingArray<std::uint8_t> bytes_;
  // Open addressing: name number + 1, 0 for a free slot; at most 3/4 full.
  std::vector<std::uint32_t> slots_;
  std::size_t used_ = 0;
};

}  // namespace kv
