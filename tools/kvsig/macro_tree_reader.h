// Walks tbl02.dir and tbl02 back into the macro signatures they hold, the way
// the tree matcher would reach their leaves, with every read checked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kv::sig {

struct MacroSignatureText {
  std::vector<std::uint8_t> bytes;
  std::string name;
};

// In byte order. Throws Refusal for a node or name outside its file, keys out
// of order, or a tree too large to list (nodes shared by many paths).
std::vector<MacroSignatureText> ReadMacroTree(const std::vector<std::uint8_t>& directory,
                                              const std::vector<std::uint8_t>& tree,
                                              const std::vector<std::uint8_t>& names);

}  // namespace kv::sig
