// The compound document reader over documents made by the fixture writer:
// open statuses, macros and their names, the stream along its sector chain,
// and writing back.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>

#include "scan/compound/compound_document.h"
#include "tests/compound/compound_writer.h"
#include "tests/compound/test_support.h"
#include "tests/support/files/scratch_folder.h"

namespace kv {
namespace {

// NextMacro's answers by their numbers; OpenWordDocument's are in the tables.
static_assert(static_cast<std::int32_t>(NextMacroResult::Moved) == 0 &&
              static_cast<std::int32_t>(NextMacroResult::NoNextMacro) == -3);

using Bytes = std::vector<std::uint8_t>;
using test::ExactBuffer;
using test::WordDocumentImage;
using test::WordDocumentOptions;

// Copies the bytes into a std::string so that a failed comparison prints readable text.
std::string Str(std::span<const std::uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

// The WordDocument stream as the writer laid it down, sector by sector.
Bytes StreamOf(const WordDocumentImage& image) {
  // Takes whole sectors, so the size is the chain length times 512 and ends in the zero padding
  // past the stored stream size; the tests use this size as the end of the chain.
  Bytes stream;
  for (std::uint32_t sector : image.WordChain()) {
    const auto at = image.Bytes.begin() + static_cast<std::ptrdiff_t>(WordDocumentImage::SectorOffset(sector));
    stream.insert(stream.end(), at, at + test::kSector);
  }
  return stream;
}

// One text is stored plain and two are XOR-keyed. Helper's text is 1307 bytes, longer than two
// sectors, so it crosses at least two boundaries wherever it starts. Its empty description makes
// the writer store "Macro Helper".
const std::vector<test::TestMacro> kMacros = {
    {"AutoOpen", "Sub MAIN\nMsgBox \"opened\"\nEnd Sub\n", 0, "Runs when the document opens"},
    {"Payload", "Sub MAIN\nFileSaveAs .Format = 1\nEnd Sub\n", 0x5A, "Encrypted"},
    {"Helper", std::string(1300, 'h') + "End Sub", 0x33, ""},
};

// The first text starts at stream offset 512 + 700 = 1212, inside the stream's third sector.
WordDocumentOptions MacroDocument() {
  WordDocumentOptions options;
  options.Macros = kMacros;
  options.ReverseSectors = true;  // reading by contiguity instead of the chain would show
  options.BodyLength = 700;       // the macro texts straddle sector boundaries
  return options;
}

// Each test gets its own scratch folder and one reader, which is closed or reopened between
// documents.
class CompoundDocumentTest : public ::testing::Test {
 protected:
  // The default name makes a later save replace the earlier file.
  std::string Save(const Bytes& bytes, const std::string& name = "doc.doc") {
    const std::string path = folder_ / name;
    test::WriteFile(path, bytes);
    return path;
  }

  test::ScratchFolder folder_{"kvcompound"};
  CompoundDocument doc_;
};

// The options lambda changes the writer's settings before the image is built; damage then patches
// the finished bytes.
struct StatusCase {
  const char* name;
  std::function<void(WordDocumentOptions&)> options;
  std::function<void(WordDocumentImage&)> damage;
  std::int32_t expected;  // the status by its number
};

TEST_F(CompoundDocumentTest, OpenStatusFollowsTheDocumentKind) {
  auto none = [](auto&) {};
  // FIB offset 284 is where the writer stores the table length, so only the length the reader is
  // told changes, not the table itself.
  auto setTableLength = [](std::uint32_t length) {
    return [length](WordDocumentImage& image) { test::PutLe32(image.Bytes, image.FibOffset() + 284, length); };
  };
  // The writer's table has a 4-byte head and 24 bytes per descriptor, so the first descriptor ends
  // at byte 28; a claimed length of 26 expects -3 here, while 27 expects -2 among the hostile
  // cases.
  const StatusCase cases[] = {
      {"Word 6/7 document with macros", none, none, 0},
      {"descriptors after another section", [](auto& o) { o.DescriptorsFirst = false; }, none, 0},
      {"WordDocument as the third directory entry", [](auto& o) { o.StreamsBeforeWord = 1; }, none, 0},
      {"WordDocument as the fourth directory entry", [](auto& o) { o.StreamsBeforeWord = 2; }, none, -2},
      {"later Word layout, FIB 0xA5EC", [](auto& o) { o.FibMagic = 0xA5EC; }, none, -2},
      {"FIB magic zero", [](auto& o) { o.FibMagic = 0; }, none, -2},
      {"no macros: a two-byte command table", [](auto& o) { o.Macros.clear(); }, none, -3},
      {"command table length 26", none, setTableLength(26), -3},
      {"command table longer than the file", none,
       [](WordDocumentImage& image) {
         test::PutLe32(image.Bytes, image.FibOffset() + 284, static_cast<std::uint32_t>(image.Bytes.size() + 1));
       },
       -3},
  };
  // Each case builds a fresh image, so no option or damage carries into the next case, and closing
  // lets the same reader open again.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WordDocumentOptions options = MacroDocument();
    c.options(options);
    WordDocumentImage image = test::WriteWordDocument(options);
    c.damage(image);
    EXPECT_EQ(static_cast<std::int32_t>(doc_.OpenWordDocument(Save(image.Bytes), DocumentAccess::Read)), c.expected);
    doc_.CloseWordDocument();
  }
}

TEST_F(CompoundDocumentTest, WhatIsNotARegularFileCannotBeOpened) {
  // A FIFO exists at this path but is not a regular file; it must be refused like a missing path
  // and the folder's own path.
  ASSERT_EQ(::mkfifo((folder_ / "pipe").c_str(), 0600), 0);
  for (const std::string& path : {folder_ / "missing.doc", folder_ / "pipe", folder_ / ""}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(doc_.OpenWordDocument(path, DocumentAccess::Read), DocumentStatus::CannotOpen);
    // After a refused open, a file read still returns, with no bytes.
    EXPECT_EQ(doc_.ReadFile(0, ExactBuffer(16).Span()), 0u);
    doc_.CloseWordDocument();
  }
}

TEST_F(CompoundDocumentTest, MacrosAreWalkedWithTheirTextsAndNames) {
  const WordDocumentImage image = test::WriteWordDocument(MacroDocument());
  ASSERT_EQ(doc_.OpenWordDocument(Save(image.Bytes), DocumentAccess::Read), DocumentStatus::Opened);
  // FF, the descriptor section byte 01, then the count 3 as a little-endian word, so the first
  // descriptor starts at byte 4.
  EXPECT_EQ(Str(doc_.Table().first(4)), Str(Bytes{0xFF, 0x01, 0x03, 0x00}));
  EXPECT_EQ(doc_.CurrentDescriptor(), 4u);
  EXPECT_EQ(doc_.MacroCount(), 3);
  EXPECT_TRUE(doc_.HasNameLists());

  // Opening makes the first macro current, so NextMacro is called only before the second and later
  // ones.
  for (std::size_t i = 0; i < kMacros.size(); ++i) {
    SCOPED_TRACE(kMacros[i].Name);
    if (i > 0) {
      ASSERT_EQ(doc_.NextMacro(), NextMacroResult::Moved);
    }
    const MacroDescriptor macro = doc_.CurrentMacro();
    EXPECT_EQ(macro.Key, kMacros[i].Key);
    EXPECT_EQ(macro.NameId, image.NameIds[i]);
    EXPECT_EQ(macro.TextOffset, image.TextOffsets[i]);
    ASSERT_EQ(macro.TextLength, kMacros[i].Text.size());

    ExactBuffer text(macro.TextLength);
    doc_.SetStreamPos(macro.TextOffset);
    ASSERT_EQ(doc_.ReadStream(text.Span()), macro.TextLength);
    // XOR-ing again with the key restores the text; key 0 leaves it as stored.
    for (auto& byte : text.Span()) byte ^= macro.Key;
    EXPECT_EQ(Str(text.Span()), kMacros[i].Text);

    // Names are looked up anew for each current macro, since both lists hold the macros in reverse
    // order.
    doc_.FindMacroNames();
    EXPECT_EQ(Str(doc_.CurrentMacroName()), kMacros[i].Name);
    // The writer gives a macro without a description the entry "Macro " plus its name.
    const std::string description = kMacros[i].Description.empty() ? "Macro " + kMacros[i].Name : kMacros[i].Description;
    EXPECT_EQ(Str(doc_.CurrentFirstListText()), description);
  }
  // Past the last macro, NextMacro keeps answering NoNextMacro rather than starting over.
  EXPECT_EQ(doc_.NextMacro(), NextMacroResult::NoNextMacro);
  EXPECT_EQ(doc_.NextMacro(), NextMacroResult::NoNextMacro);
}

TEST_F(CompoundDocumentTest, StreamFollowsItsChainAcrossSectorsAndFatSectors) {
  WordDocumentOptions options = MacroDocument();
  options.BodyLength = 70000;  // more than 128 sectors: the chain needs the second FAT sector
  const WordDocumentImage image = test::WriteWordDocument(options);
  ASSERT_GE(image.FatSectors.size(), 2u);
  // The chain is reversed, so its first sector is the highest-numbered one in the block, and its
  // successor comes from the second FAT sector.
  ASSERT_GT(image.WordChain().front(), 128u) << "the reversed chain starts in the second FAT sector's range";
  ASSERT_EQ(doc_.OpenWordDocument(Save(image.Bytes), DocumentAccess::Read), DocumentStatus::Opened);
  const Bytes stream = StreamOf(image);

  // The offsets sit on both sides of 512 and of 65536, plus the first and last bytes. The last
  // lies in padding past the stored stream size, so mapping follows the chain.
  for (std::uint32_t offset : {0u, 1u, 511u, 512u, 1000u, 65535u, 65536u, 70300u,
                               static_cast<std::uint32_t>(stream.size() - 1)}) {
    SCOPED_TRACE(offset);
    EXPECT_EQ(doc_.MapStreamOffset(offset), std::optional<std::uint64_t>(image.StreamByteOffset(offset)));
  }
  // stream.size() is one past the last sector of the chain.
  EXPECT_FALSE(doc_.MapStreamOffset(stream.size())) << "past the end of the chain";

  struct Range { std::uint32_t from, length; };
  // A whole sector, several sectors, two bytes across a boundary, a read across 65536 and an empty
  // read; each is checked against the same bytes gathered sector by sector.
  for (const Range s : {Range{0, 512}, Range{300, 2000}, Range{511, 2}, Range{65000, 1100}, Range{0, 0}}) {
    SCOPED_TRACE(s.from);
    ExactBuffer buffer(s.length);
    doc_.SetStreamPos(s.from);
    ASSERT_EQ(doc_.ReadStream(buffer.Span()), s.length);
    EXPECT_EQ(buffer.Bytes(), Bytes(stream.begin() + s.from, stream.begin() + s.from + s.length));
  }
  ExactBuffer beyond(700);
  doc_.SetStreamPos(stream.size() - 100);
  EXPECT_EQ(doc_.ReadStream(beyond.Span()), 100u) << "a read stops at the end of the chain";
}

// Blanks every macro the way the macro removal does, through the reader's API.
void BlankMacros(CompoundDocument& doc) {
  // Starts with the macro that is current after opening and stops once NextMacro no longer moves.
  do {
    doc.FindMacroNames();
    // The name and description spans are edited in place; they reach the file only when the whole
    // table is written back after the loop, as the next test checks byte by byte.
    for (auto& byte : doc.CurrentMacroName()) byte = ' ';
    for (auto& byte : doc.CurrentFirstListText()) byte = ' ';
    const MacroDescriptor macro = doc.CurrentMacro();
    // Key XOR 0x20 decodes to spaces; key 0 stores plain spaces.
    const Bytes blanks(macro.TextLength, static_cast<std::uint8_t>(macro.Key ^ 0x20));
    doc.SetStreamPos(macro.TextOffset);
    ASSERT_EQ(doc.WriteStream(blanks), blanks.size());
  } while (doc.NextMacro() == NextMacroResult::Moved);
  // The table is written once, after every macro, at its own offset in the stream.
  doc.SetStreamPos(doc.TableOffset());
  ASSERT_EQ(doc.WriteStream(doc.Table()), doc.TableLength());
}

TEST_F(CompoundDocumentTest, WrittenTextsAndTableReadBackAndNothingElseChanges) {
  const WordDocumentImage image = test::WriteWordDocument(MacroDocument());
  const std::string path = Save(image.Bytes);
  ASSERT_EQ(doc_.OpenWordDocument(path, DocumentAccess::ReadWrite), DocumentStatus::Opened);
  BlankMacros(doc_);
  doc_.CloseWordDocument();
  // once holds the file after the first blanking; the second blanking is compared with it.
  const Bytes once = test::ReadFileBytes(path);
  ASSERT_EQ(once.size(), image.Bytes.size());

  // Only the macro texts and the name bytes may differ from the original.
  Bytes expected = image.Bytes;
  for (std::size_t i = 0; i < kMacros.size(); ++i) {
    for (std::uint32_t k = 0; k < kMacros[i].Text.size(); ++k) {
      expected[image.StreamByteOffset(image.TextOffsets[i] + k)] = kMacros[i].Key ^ 0x20;
    }
  }
  // Each name and description sits in the table behind its length byte.
  Bytes table(image.TableLength);
  for (std::uint32_t k = 0; k < image.TableLength; ++k) table[k] = image.Bytes[image.StreamByteOffset(image.TableOffset + k)];
  for (const auto& macro : kMacros) {
    for (const std::string& text : {macro.Name, macro.Description.empty() ? "Macro " + macro.Name : macro.Description}) {
      Bytes entry = {static_cast<std::uint8_t>(text.size())};
      entry.insert(entry.end(), text.begin(), text.end());
      // Matching the length byte together with the text finds the entry itself; first is the
      // offset of its first character, just past the length byte.
      const auto found = std::search(table.begin(), table.end(), entry.begin(), entry.end());
      ASSERT_NE(found, table.end()) << text;
      const auto first = static_cast<std::uint32_t>(found - table.begin()) + 1;
      for (std::uint32_t k = 0; k < text.size(); ++k) expected[image.StreamByteOffset(image.TableOffset + first + k)] = ' ';
    }
  }
  EXPECT_EQ(once, expected);
  EXPECT_EQ(expected[image.StreamByteOffset(image.TextOffsets[1])], 0x7A) << "key 0x5A blanks as 0x7A";

  // Reading back through the reader, names and decoded texts must be spaces of the original
  // lengths.
  ASSERT_EQ(doc_.OpenWordDocument(path, DocumentAccess::Read), DocumentStatus::Opened);
  for (std::size_t i = 0; i < kMacros.size(); ++i) {
    if (i > 0) {
      ASSERT_EQ(doc_.NextMacro(), NextMacroResult::Moved);
    }
    doc_.FindMacroNames();
    EXPECT_EQ(Str(doc_.CurrentMacroName()), std::string(kMacros[i].Name.size(), ' '));
    ExactBuffer text(doc_.CurrentMacro().TextLength);
    doc_.SetStreamPos(doc_.CurrentMacro().TextOffset);
    ASSERT_EQ(doc_.ReadStream(text.Span()), text.Span().size());
    for (auto& byte : text.Span()) byte ^= kMacros[i].Key;
    EXPECT_EQ(Str(text.Span()), std::string(kMacros[i].Text.size(), ' '));
  }

  // A second blanking writes the same bytes over themselves.
  ASSERT_EQ(doc_.OpenWordDocument(path, DocumentAccess::ReadWrite), DocumentStatus::Opened);
  BlankMacros(doc_);
  doc_.CloseWordDocument();
  EXPECT_EQ(test::ReadFileBytes(path), once) << "blanking twice gives the same file";
}

TEST_F(CompoundDocumentTest, WritesStayInsideTheChainAndTheFile) {
  WordDocumentImage image = test::WriteWordDocument(MacroDocument());
  // The first stream offset past the chain's last sector.
  const std::uint32_t streamEnd = static_cast<std::uint32_t>(image.WordChain().size() * test::kSector);
  // Link the stream's last sector to the file's last sector, then cut the file
  // 100 bytes short: that sector is only partly there.
  const std::uint32_t lastInFile = static_cast<std::uint32_t>(image.Bytes.size() / test::kSector - 2);
  image.SetNextSector(image.WordChain().back(), lastInFile);
  image.Bytes.resize(image.Bytes.size() - 100);
  const std::string path = Save(image.Bytes);
  const Bytes data(1200, 'w');

  ASSERT_EQ(doc_.OpenWordDocument(path, DocumentAccess::Read), DocumentStatus::Opened);
  doc_.SetStreamPos(0);
  // A reader opened only for reading writes nothing.
  EXPECT_EQ(doc_.WriteStream(data), 0u) << "opened for reading";

  ASSERT_EQ(doc_.OpenWordDocument(path, DocumentAccess::ReadWrite), DocumentStatus::Opened);
  doc_.SetStreamPos(streamEnd - 10);
  // From 10 bytes before the old end, 10 bytes land in the old last sector and 412 in the linked
  // sector, which is all the file still holds of it: 512 − 100.
  EXPECT_EQ(doc_.WriteStream(data), 10u + 412u) << "short: the linked sector ends with the file";
  doc_.SetStreamPos(streamEnd + 412);
  // Exactly where the file ends, nothing is written, even though the chain's sector would go on.
  EXPECT_EQ(doc_.WriteStream(data), 0u);
  doc_.CloseWordDocument();

  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(static_cast<std::size_t>(info.st_size), image.Bytes.size()) << "the file never grows";
}

}  // namespace
}  // namespace kv
