// Feeds arbitrary bytes to kvlang's printer of compiled catalogues. Besides the
// sanitizers' findings it stops on any broken promise:
//   - a problem is not shown in the printed source;
//   - a catalogue printed without problems prints as a source that does not
//     parse, that loses or gains a text, or that compiles to a catalogue
//     printing differently (printing and compiling reach a fixed point).
// A damaged catalogue need not print as a source that compiles: a message
// without a text in every language has no place in the source.

#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "tools/kvlang/catalogue_dump.h"
#include "tools/kvlang/catalogue_source.h"
#include "tools/kvlang/catalogue_writer.h"

namespace {

using kv::fuzz::Require;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const kv::CatalogueDump dump = kv::DumpCatalogue({data, size});
  if (!dump.problems.empty()) {
    Require(dump.source.find("# ") != std::string::npos);
    return 0;
  }
  const kv::ParsedCatalogueSource parsed = kv::ParseCatalogueSource(dump.source, "printed.txt");
  Require(parsed.errors.empty());
  Require(parsed.texts.size() == dump.textCount);
  const kv::CatalogueDump again = kv::DumpCatalogue(kv::WriteCatalogue(parsed.texts));
  Require(again.problems.empty() && again.source == dump.source);
  return 0;
}
