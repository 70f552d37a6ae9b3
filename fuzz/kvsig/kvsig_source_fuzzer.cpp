// Feeds arbitrary text to the signature compiler as a source file. Besides the
// sanitizers' findings it stops when the compiler fails in any way but its own
// refusal with the file and line, or when a database it compiled:
//   - cannot be printed back as source by kvsig itself;
//   - prints as a source that does not compile, or that compiles to a database
//     printing differently (database_round_trip.h);
//   - does not compile from the printed source to the very same files.

#include <cstdint>
#include <string>

#include "fuzz/kvsig/database_round_trip.h"

namespace {

using kv::fuzz::Require;

const kv::fuzz::ScratchFolder& Folder() {
  static const kv::fuzz::ScratchFolder folder("kvsig_source_fuzzer");
  return folder;
}

bool SameFiles(const kv::sig::DatabaseFiles& a, const kv::sig::DatabaseFiles& b) {
  return a.matrix == b.matrix && a.sequence == b.sequence && a.treeDirectory == b.treeDirectory &&
         a.tree == b.tree && a.names == b.names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string source(kv::fuzz::AsText({data, size}));
  kv::sig::DatabaseFiles files;
  try {
    files = kv::sig::CompileSignatures({{"fuzz.kvsig", source}});
  } catch (const kv::sig::CompileError& error) {
    Require(error.fileName() == "fuzz.kvsig" && error.line() >= 0 && !error.reason().empty());
    return 0;
  }
  const std::optional<std::string> printed = kv::fuzz::DumpedSource(files, Folder());
  Require(printed.has_value());
  kv::fuzz::CheckPrintedSourceIsAFixedPoint(*printed, Folder());
  Require(SameFiles(kv::sig::CompileSignatures({{"printed.kvsig", *printed}}), files));
  return 0;
}
