// Writes the seed corpus of document_fuzzer: Word 6/7-like documents with
// infected, encrypted and self-starting macros, the layouts that are matched
// as raw bytes, and a few damaged documents.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/compound/compound_writer.h"

namespace {

using kv::test::TestMacro;
using kv::test::WordDocumentOptions;

// The marker is placed in three seeds: the body of the Payload macro, the spreadsheet stream, and
// the plain file.
const std::string kMarker = "KARVELON-TEST-MACRO";

std::vector<TestMacro> SomeMacros() {
  // The self-starting macro has 0 as its third value, and the other two have nonzero values.
  return {{"AutoOpen", "Sub MAIN\nMsgBox \"hello\"\nEnd Sub\n", 0, "Runs on open"},
          {"Payload", "Sub MAIN\nREM " + kMarker + "\nEnd Sub\n", 0x5A, "Encrypted macro"},
          {"CleanAll", "Sub MAIN\nEnd Sub\n", 0x21, ""}};
}

}  // namespace

int main(int argc, char** argv) {
  // The program needs exactly one argument and exits with 2 otherwise.
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  auto save = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
    kv::test::WriteFileBytes((folder / name).string(), bytes);
  };

  WordDocumentOptions infected;
  infected.Macros = SomeMacros();
  infected.BodyLength = 100;
  save("word-infected.doc", kv::test::WriteWordDocument(infected).Bytes);

  WordDocumentOptions suspect;
  suspect.Macros = {{"AutoExec", "Sub MAIN\nEnd Sub\n", 0, ""}, {"Tools", "Sub MAIN\nEnd Sub\n", 0x11, ""}};
  // Sector order and descriptor placement are both changed from the defaults, so the reader meets
  // a different layout.
  suspect.ReverseSectors = true;
  suspect.DescriptorsFirst = false;
  save("word-suspect.doc", kv::test::WriteWordDocument(suspect).Bytes);

  WordDocumentOptions later = infected;
  // This is the same document with a different FibMagic value.
  later.FibMagic = 0xA5EC;
  save("word-later-layout.doc", kv::test::WriteWordDocument(later).Bytes);

  WordDocumentOptions fourth = infected;
  // Two streams come before the Word stream, so it is no longer the first entry.
  fourth.StreamsBeforeWord = 2;
  save("word-fourth-entry.doc", kv::test::WriteWordDocument(fourth).Bytes);

  // The macros behind a body that needs three sectors of the allocation table.
  WordDocumentOptions large = infected;
  large.BodyLength = 150000;
  save("word-three-table-sectors.doc", kv::test::WriteWordDocument(large).Bytes);

  auto looped = kv::test::WriteWordDocument(infected);
  // The second sector of the Word chain now points back to the first, so a chain walker that
  // follows next links never reaches an end.
  looped.SetNextSector(looped.WordChain()[1], looped.WordChain()[0]);
  save("word-looped-chain.doc", looped.Bytes);

  std::vector<std::uint8_t> sheet(3000, 'a');
  // The marker sits at byte 2000 of a 3000-byte Workbook stream, so it can only be found as raw
  // bytes.
  std::copy(kMarker.begin(), kMarker.end(), sheet.begin() + 2000);
  save("spreadsheet.xls", kv::test::WriteCompoundFile({{"Workbook", sheet}}).Bytes);

  std::vector<std::uint8_t> plain(kMarker.begin(), kMarker.end());
  // The result is 100 spaces followed by the marker, 119 bytes in all, with no compound header.
  plain.insert(plain.begin(), 100, ' ');
  save("not-compound.doc", plain);
  return 0;
}
