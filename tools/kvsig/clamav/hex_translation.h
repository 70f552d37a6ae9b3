#pragma once
// ClamAV's hex notation of a body signature, translated into our matcher's
// elements. What the elements can say is translated exactly:
//   aa (hex byte)           Bytes
//   ??  a?  ?a              Masked (mask 0x00, 0xF0, 0x0F)
//   {n} {-n} {n-} {n-m} *   Gap
//   (aa|bb) (aabb|ccdd)     OneOf (plain bytes, all of one length)
//   !(aa|bb) !(aabb|ccdd)   NoneOf
// Everything else is a skip with its reason, never a guess: (B) (L) (W),
// [x-y], alternatives of different lengths or holding wildcards, groups
// inside groups. Consecutive bytes of one kind become one element.

#include <string_view>
#include <variant>
#include <vector>

#include "imported/body/body_signature.h"
#include "tools/kvsig/clamav/skip_reason.h"

namespace kv::clamav {

std::variant<std::vector<BodyElement>, SkipReason> TranslateHex(std::string_view hex);

}  // namespace kv::clamav
