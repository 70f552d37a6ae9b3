// Virus names: which names the source accepts, and the scrambled form program
// signature names take in Matrix.DLL.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv::sig {

// The reason a name cannot be written in a source line (empty when it can):
// 1-255 printable ASCII characters, words separated by single blanks, no "="
// or "#" (they end the name or start a comment), and no leading ";" or "}",
// which the scanner drops from a decoded program signature name.
std::string NameProblem(std::string_view name);

// The stored bytes of a name record's name: the inverse of the scanner's
// decoding (subtract the length, XOR each character with the next one).
std::vector<std::uint8_t> ScrambleName(std::string_view name);

// The scanner's decoding, without the removal of a leading ";" or "}".
std::string UnscrambleName(const std::vector<std::uint8_t>& stored);

}  // namespace kv::sig
