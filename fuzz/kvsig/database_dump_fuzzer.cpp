// Feeds arbitrary signature databases (the five files, laid out in one input
// as database_fuzzer takes them) to kvsig's printer. Besides the sanitizers'
// findings it stops when the printer fails in any way but its refusal, or when
// what it prints does not compile, or compiles to a database that prints
// differently (database_round_trip.h).

#include <cstdint>
#include <string>

#include "fuzz/database/database_input.h"
#include "fuzz/kvsig/database_round_trip.h"

namespace {

const kv::fuzz::ScratchFolder& Folder() {
  static const kv::fuzz::ScratchFolder folder("database_dump_fuzzer");
  return folder;
}

std::vector<std::uint8_t> FileOrEmpty(const std::optional<kv::fuzz::Bytes>& file) {
  return file ? *file : std::vector<std::uint8_t>();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const kv::fuzz::DatabaseInput input = kv::fuzz::SplitDatabaseInput({data, size});
  // A missing file is refused before anything is read; an empty one reaches
  // the checks of its contents.
  kv::sig::DatabaseFiles files;
  files.matrix = FileOrEmpty(input.Files[0]);
  files.sequence = FileOrEmpty(input.Files[1]);
  files.treeDirectory = FileOrEmpty(input.Files[2]);
  files.tree = FileOrEmpty(input.Files[3]);
  files.names = FileOrEmpty(input.Files[4]);
  const std::optional<std::string> printed = kv::fuzz::DumpedSource(files, Folder());
  if (printed) kv::fuzz::CheckPrintedSourceIsAFixedPoint(*printed, Folder());
  return 0;
}
