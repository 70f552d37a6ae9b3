// The stored form of Matrix.DLL's image: bytes 28 up to size - 3 hold their
// plain value plus the plain value of the next byte (modulo 256); the header,
// bytes 8-27 and the last two bytes stay plain.
#pragma once

#include <cstdint>
#include <vector>

namespace kv::sig {

void ScrambleImage(std::vector<std::uint8_t>& image);

// The loader's restoring pass, from the back.
void RestoreImage(std::vector<std::uint8_t>& image);

}  // namespace kv::sig
