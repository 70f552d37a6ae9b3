// Writes the seed corpus of compound_fuzzer: small Word 6/7-like documents in
// their usual variants, one that needs several allocation table sectors, a
// few damaged ones, and bare command tables.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/compound/compound_writer.h"

namespace {

using kv::test::WordDocumentOptions;

std::vector<kv::test::TestMacro> SomeMacros() {
  return {{"AutoOpen", "Sub MAIN\nMsgBox \"hello\"\nEnd Sub\n", 0, "Runs on open"},
          {"Payload", std::string(600, 'x'), 0x5A, "Encrypted macro"},
          {"CleanAll", "Sub MAIN\nEnd Sub\n", 0x21, ""}};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  auto save = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
    kv::test::WriteFileBytes((folder / name).string(), bytes);
  };

  WordDocumentOptions plain;
  plain.Macros = SomeMacros();
  plain.BodyLength = 100;
  save("word-macros.doc", kv::test::WriteWordDocument(plain).Bytes);

  WordDocumentOptions reversed = plain;
  reversed.ReverseSectors = true;
  reversed.DescriptorsFirst = false;
  reversed.StreamsBeforeWord = 1;
  save("word-reversed.doc", kv::test::WriteWordDocument(reversed).Bytes);

  WordDocumentOptions none = plain;
  none.Macros.clear();
  save("word-no-macros.doc", kv::test::WriteWordDocument(none).Bytes);

  WordDocumentOptions later = plain;
  later.FibMagic = 0xA5EC;
  save("word-later-layout.doc", kv::test::WriteWordDocument(later).Bytes);

  auto looped = kv::test::WriteWordDocument(plain);
  looped.SetNextSector(looped.WordChain()[1], looped.WordChain()[0]);
  save("word-looped-chain.doc", looped.Bytes);

  // Long enough for three sectors of the allocation table, so chains that
  // cross from one table sector into the next are reached.
  WordDocumentOptions large = plain;
  large.BodyLength = 150000;
  save("word-three-table-sectors.doc", kv::test::WriteWordDocument(large).Bytes);

  const auto macros = SomeMacros();
  save("table-first.bin", kv::test::BuildCommandTable(macros, {600, 700, 1300}, {1, 2, 3}, true));
  save("table-later.bin", kv::test::BuildCommandTable(macros, {600, 700, 1300}, {1, 2, 3}, false));
  return 0;
}
