#pragma once
// What both kvsig fuzzers check of a database that kvsig prints as source: the
// printed source compiles, and the database compiled from it prints as the
// same source (printing and compiling reach a fixed point at once).

#include <optional>
#include <stdexcept>
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "tools/kvsig/signature_compiler.h"

namespace kv::fuzz {

// Writes `files` into `folder` and prints them; nullopt when kvsig refuses them.
inline std::optional<std::string> DumpedSource(const sig::DatabaseFiles& files, const ScratchFolder& folder) {
  sig::WriteDatabase(files, folder.Path());
  try {
    return sig::DumpDatabase(folder.Path());
  } catch (const std::runtime_error&) {
    return std::nullopt;
  }
}

inline void CheckPrintedSourceIsAFixedPoint(const std::string& printed, const ScratchFolder& folder) {
  sig::DatabaseFiles again;
  try {
    again = sig::CompileSignatures({{"printed.kvsig", printed}});
  } catch (const sig::CompileError&) {
    Require(false);  // what kvsig prints, kvsig must compile
  }
  const std::optional<std::string> reprinted = DumpedSource(again, folder);
  Require(reprinted == printed);
}

}  // namespace kv::fuzz
