// Builds tbl02.dir, tbl02 and tbl02.nam from the macro signatures: one
// shared-prefix tree per first byte, runs for stretches without a choice,
// branches where signatures part, a leaf where each signature ends.
#pragma once

#include "tools/kvsig/source_parser.h"

#include <cstdint>
#include <vector>

namespace kv::sig {

struct MacroTreeFiles {
  std::vector<std::uint8_t> directory, tree, names;
};

// Only the Macro signatures of the list are used. Throws CompileError for a
// duplicate, a signature that is a prefix of another (a node cannot be a leaf
// and a branch at once), a branch of more than 254 keys, an offset past 16
// bits.
MacroTreeFiles BuildMacroTree(const std::vector<SourceSignature>& signatures);

}  // namespace kv::sig
