// Macro removal: names, descriptions and texts become blanks in place, and
// nothing else in the file changes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan/macro/document_check.h"
#include "scan/macro/macro_removal.h"
#include "tests/compound/compound_writer.h"
#include "tests/filescan/fixture/scan_fixture.h"

namespace kv::test {
namespace {

std::vector<TestMacro> SomeMacros() {
  return {{"AutoOpen", "Sub MAIN\nMsgBox \"hello\"\nEnd Sub\n", 0, "Runs on open"},
          {"Payload", std::string(600, 'x'), 0x5A, ""},
          {"CleanAll", "Sub MAIN\nEnd Sub\n", 0x21, "Clean"}};
}

// The file as removal must leave it: each text turned to Key XOR 0x20 (blanks
// once decrypted), each name and description turned to blanks of its length,
// every other byte as it was.
Bytes AfterRemoval(const WordDocumentImage& image, const std::vector<TestMacro>& macros) {
  Bytes expected = image.Bytes;
  std::vector<TestMacro> blanked = macros;
  for (std::size_t i = 0; i < macros.size(); ++i) {
    for (std::size_t k = 0; k < macros[i].Text.size(); ++k) {
      expected.at(image.StreamByteOffset(image.TextOffsets[i] + k)) = macros[i].Key ^ 0x20;
    }
    const std::string description = macros[i].Description.empty() ? "Macro " + macros[i].Name : macros[i].Description;
    blanked[i].Name = std::string(macros[i].Name.size(), ' ');
    blanked[i].Description = std::string(description.size(), ' ');
  }
  const Bytes table = BuildCommandTable(blanked, image.TextOffsets, image.NameIds, true);
  for (std::size_t k = 0; k < table.size(); ++k) expected.at(image.StreamByteOffset(image.TableOffset + k)) = table[k];
  return expected;
}

TEST(MacroRemovalTest, BlanksNamesAndTextsInPlaceAndTwiceGivesTheSameFile) {
  ScratchFolder folder;
  const std::string path = (folder.Path() / "INFECTED.DOC").string();
  WordDocumentOptions options;
  options.Macros = SomeMacros();
  options.ReverseSectors = true;  // texts and table follow the chain, not the file order
  const WordDocumentImage image = WriteWordDocument(options);
  WriteFile(path, image.Bytes);

  EXPECT_TRUE(RemoveMacros(path));
  const Bytes once = ReadFileBytes(path);
  EXPECT_EQ(once, AfterRemoval(image, options.Macros));
  // The key 0x5A text is now 0x7A throughout.
  EXPECT_EQ(once.at(image.StreamByteOffset(image.TextOffsets[1] + 599)), 0x7A);

  EXPECT_TRUE(RemoveMacros(path));
  EXPECT_EQ(ReadFileBytes(path), once);

  // Nothing starts by itself any more.
  ScanFixture fixture;
  EXPECT_FALSE(CheckDocument(fixture.context, path, path));
  EXPECT_TRUE(fixture.Lines().empty());
}

TEST(MacroRemovalTest, RefusesWhatIsNotAWordDocumentAndLeavesItAlone) {
  ScratchFolder folder;
  WordDocumentOptions later;
  later.Macros = SomeMacros();
  later.FibMagic = 0xA5EC;
  WordDocumentOptions noMacros;
  const std::vector<Bytes> documents = {WriteWordDocument(later).Bytes, WriteWordDocument(noMacros).Bytes,
                                        Bytes(5000, 'x'), Bytes{}};
  for (const Bytes& document : documents) {
    const std::string path = (folder.Path() / "OTHER.DOC").string();
    WriteFile(path, document);
    EXPECT_FALSE(RemoveMacros(path));
    EXPECT_EQ(ReadFileBytes(path), document);
  }
  EXPECT_FALSE(RemoveMacros((folder.Path() / "MISSING.DOC").string()));
}

// A text that claims to run past the end of its stream cannot be blanked
// whole: the document must not be taken for cleaned. What can be blanked is,
// and the file does not grow.
TEST(MacroRemovalTest, TextThatRunsPastItsStreamMakesTheRemovalFail) {
  ScratchFolder folder;
  const std::string path = (folder.Path() / "BROKEN.DOC").string();
  WordDocumentOptions options;
  options.Macros = SomeMacros();
  WordDocumentImage image = WriteWordDocument(options);
  // TextLength of the second descriptor (table byte 4 + 24 + 12).
  PutLe32(image.Bytes, image.StreamByteOffset(image.TableOffset + 4 + 24 + 12), 0x00FFFFFF);
  WriteFile(path, image.Bytes);

  EXPECT_FALSE(RemoveMacros(path));
  const Bytes after = ReadFileBytes(path);
  EXPECT_EQ(after.size(), image.Bytes.size());
  EXPECT_EQ(after.at(image.StreamByteOffset(image.TextOffsets[2])), 0x21 ^ 0x20);  // the next macro still blanked
  ScanFixture fixture;
  EXPECT_FALSE(CheckDocument(fixture.context, path, path));
  EXPECT_TRUE(fixture.Lines().empty());  // the names went back with the table
}

}  // namespace
}  // namespace kv::test
