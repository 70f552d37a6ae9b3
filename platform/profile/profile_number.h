#pragma once
// Numbers in settings files. A value is a number when the whole of it is one:
// an optional sign and decimal digits within the 32-bit range, or "0x" and up
// to 32 bits of hexadecimal digits (so "0xFFFFFFFF" is -1). Anything else,
// a word like "yes" or "12abc" included, is not a number, and the reader then
// uses its default.

#include <cstdint>
#include <optional>
#include <string_view>

namespace kv {

std::optional<std::int32_t> ParseProfileInteger(std::string_view text);

}  // namespace kv
