#pragma once
// The arithmetic of Status2's bar while an archive member is decoded: the red
// part's width and the percentage written over it. Both take the member's size
// from its central header, which an archive may set to anything, 0 included.

#include <cstdint>

namespace kv {

// Width of the filled part of a bar `width` pixels wide: width x bytesOut /
// size, rounded to the nearest pixel, never wider than the bar. A member of
// size 0 fills the whole bar.
int MemberProgressFill(int width, std::uint64_t bytesOut, std::uint32_t size);

// bytesOut x 100 / size, rounded down; a value above 100 is shown as 99. A
// member of size 0 shows 100 until a byte comes, then 99.
int MemberProgressPercent(std::uint64_t bytesOut, std::uint32_t size);

}  // namespace kv
