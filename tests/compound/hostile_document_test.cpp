// Damaged and crafted documents: each case spoils one part of a well-formed
// document. Whatever the status, everything the reader offers is then used on
// the document, which must end without a hang, a stray read or write (the
// sanitizers watch), or a change of the file's size.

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

using Bytes = std::vector<std::uint8_t>;
using test::WordDocumentImage;

// The texts start at stream offset 512 + 1500 = 2012 and the 149-byte table at 2746, so the stream
// fills six sectors.
WordDocumentImage Document() {
  test::WordDocumentOptions options;
  options.Macros = {{"AutoOpen", "Sub MAIN\nEnd Sub\n", 0, "Opens"},
                    {"Payload", std::string(700, 'p'), 0x5A, "Harms"},
                    {"AutoClose", "Sub MAIN\nEnd Sub\n", 0, ""}};
  options.BodyLength = 1500;  // the command table lies beyond the stream's third sector
  return test::WriteWordDocument(options);
}

// Writes through the chain at the table offset the writer recorded, so the damage lands where the
// reader looks in the intact layout.
void PatchTable(WordDocumentImage& image, std::uint32_t at, std::uint8_t value) {
  image.Bytes[image.StreamByteOffset(image.TableOffset + at)] = value;
}
// Little-endian, low byte first.
void PatchTable32(WordDocumentImage& image, std::uint32_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) PatchTable(image, at + i, static_cast<std::uint8_t>(value >> (8 * i)));
}

constexpr std::uint32_t kCountAt = 2;           // FF 01, then the count
// After FF, 01 and the two count bytes; in a descriptor the text length lies at +12 and the text
// offset at +20.
constexpr std::uint32_t kFirstDescriptor = 4;
// 4 + 3 × 24 + 1 = 77.
constexpr std::uint32_t kFirstListLength = 77;  // after three descriptors and the byte 0x10

// Drives every operation of the reader over an opened (or refused) document.
void UseEverything(CompoundDocument& doc, DocumentStatus status) {
  // 600 bytes reach past the first sector.
  Bytes probe(600);
  // These calls run whatever the status, so a refused reader must still answer them.
  doc.SetStreamPos(0);
  doc.ReadStream(probe);
  EXPECT_FALSE(doc.MapStreamOffset(0xFFFFFFFFull * 512)) << "beyond any chain";
  doc.ReadFile(0, probe);
  if (status != DocumentStatus::Opened) return;

  std::size_t walked = 0;
  do {
    // The count bounds the walk, so a NextMacro that kept moving fails the test instead of
    // looping.
    ASSERT_LE(++walked, doc.MacroCount());
    doc.FindMacroNames();
    // Copying the name and description spans reads every byte they cover.
    test::ExactBuffer name(std::vector<std::uint8_t>(doc.CurrentMacroName().begin(), doc.CurrentMacroName().end()));
    test::ExactBuffer text(std::vector<std::uint8_t>(doc.CurrentFirstListText().begin(), doc.CurrentFirstListText().end()));
    const MacroDescriptor macro = doc.CurrentMacro();
    doc.MapStreamOffset(macro.TextOffset);
    // Capped at 4000 bytes, so a descriptor claiming a 4 GiB text does not make the test allocate
    // it.
    test::ExactBuffer window(std::min<std::uint32_t>(macro.TextLength, 4000));
    doc.SetStreamPos(macro.TextOffset);
    const std::size_t got = doc.ReadStream(window.Span());
    // Writing back exactly what was read keeps the file's content, and the write must reach as far
    // as the read did.
    doc.SetStreamPos(macro.TextOffset);
    EXPECT_EQ(doc.WriteStream(window.Span().first(got)), got) << "what was read can be written back";
  } while (doc.NextMacro() == NextMacroResult::Moved);
  doc.SetStreamPos(doc.TableOffset());
  EXPECT_EQ(doc.WriteStream(doc.Table()), doc.TableLength());
}

struct HostileCase {
  const char* name;
  std::function<void(WordDocumentImage&)> damage;
  std::int32_t expected;  // the status by its number
};

TEST(HostileDocumentTest, DamagedDocumentsAreRefusedOrReadSafely) {
  using Image = WordDocumentImage;
  // Each case spoils one part of the same six-sector document; -2 expects a refusal and 0 an
  // opened document.
  const HostileCase cases[] = {
      {"shorter than the header", [](Image& d) { d.Bytes.resize(79); }, -2},
      {"only the header", [](Image& d) { d.Bytes.resize(80); }, -2},
      {"bad signature", [](Image& d) { d.Bytes[3] = 0xE1; }, -2},
      {"directory sector past the end", [](Image& d) { test::PutLe32(d.Bytes, 48, 0x00FFFFFF); }, -2},
      {"directory sector is the end-of-chain marker", [](Image& d) { test::PutLe32(d.Bytes, 48, test::kEndOfChain); }, -2},
      {"Word entry's name spoiled", [](Image& d) { d.Bytes[d.DirectoryEntryOffset(1) + 6] = 'e'; }, -2},
      {"Word entry starts past the end", [](Image& d) { test::PutLe32(d.Bytes, d.DirectoryEntryOffset(1) + 116, 0x00FFFFFF); }, -2},
      {"Word entry starts on the free marker", [](Image& d) { test::PutLe32(d.Bytes, d.DirectoryEntryOffset(1) + 116, test::kFreeSector); }, -2},
      {"file ends inside the FIB", [](Image& d) { d.Bytes.resize(d.FibOffset() + 287); }, -2},
      {"table offset far past the chain", [](Image& d) { test::PutLe32(d.Bytes, d.FibOffset() + 280, 0x7FFFFFF0); }, -2},
      {"chain ends before the table", [](Image& d) { d.SetNextSector(d.WordChain()[0], test::kEndOfChain); }, -2},
      {"chain points past the end of the file", [](Image& d) { d.SetNextSector(d.WordChain()[2], 0x00FFFFFF); }, -2},
      {"chain points at the FAT marker", [](Image& d) { d.SetNextSector(d.WordChain()[1], test::kFatSectorMark); }, -2},
      {"chain loops on one sector", [](Image& d) { d.SetNextSector(d.WordChain()[1], d.WordChain()[1]); }, -2},
      {"chain loops back to its start", [](Image& d) { d.SetNextSector(d.WordChain()[3], d.WordChain()[0]); }, -2},
      {"FAT sector listed past the end", [](Image& d) { test::PutLe32(d.Bytes, 76, 0x00FFFFFF); }, -2},
      {"FAT sector count zero", [](Image& d) { test::PutLe32(d.Bytes, 44, 0); }, -2},
      {"FAT sector cut short by the end of the file",
       [](Image& d) {
         // Copies the first 16 bytes of FAT sector 0 to the end of the file. Sector size / 512 − 1
         // starts exactly at the old end, so the header now lists a FAT sector only 16 bytes long.
         const Bytes fat(d.Bytes.begin() + 512, d.Bytes.begin() + 512 + 16);  // four entries only
         test::PutLe32(d.Bytes, 76, static_cast<std::uint32_t>(d.Bytes.size() / 512 - 1));
         d.Bytes.insert(d.Bytes.end(), fat.begin(), fat.end());
       },
       -2},
      {"table does not start with FF", [](Image& d) { PatchTable(d, 0, 0xFE); }, -2},
      {"no descriptor section", [](Image& d) { PatchTable(d, 1, 0x02); }, -2},
      {"descriptor count zero", [](Image& d) { PatchTable(d, kCountAt, 0); }, -2},
      {"table of 27 bytes cuts the first descriptor", [](Image& d) { test::PutLe32(d.Bytes, d.FibOffset() + 284, 27); }, -2},
      {"macro text far past the chain", [](Image& d) { PatchTable32(d, kFirstDescriptor + 20, 0x7FFFFFFF); }, 0},
      {"macro text of 4 GiB", [](Image& d) { PatchTable32(d, kFirstDescriptor + 12, 0xFFFFFFFF); }, 0},
      {"more descriptors counted than present", [](Image& d) { PatchTable(d, kCountAt + 1, 0x01); }, 0},
      {"descriptor count 65535",
       [](Image& d) {
         PatchTable(d, kCountAt, 0xFF);
         PatchTable(d, kCountAt + 1, 0xFF);
       },
       0},
  };
  // All cases share one path, and each overwrites the file before it.
  test::ScratchFolder folder("kvcompound");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WordDocumentImage image = Document();
    c.damage(image);
    const std::string path = folder / "hostile.doc";
    test::WriteFile(path, image.Bytes);
    CompoundDocument doc;
    // Opened for writing, so UseEverything also tries its writes on each damaged file.
    const DocumentStatus status = doc.OpenWordDocument(path, DocumentAccess::ReadWrite);
    EXPECT_EQ(static_cast<std::int32_t>(status), c.expected);
    UseEverything(doc, status);
    doc.CloseWordDocument();
    // The file must keep the damaged image's size after every read and write.
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(static_cast<std::size_t>(info.st_size), image.Bytes.size());
  }
}

TEST(HostileDocumentTest, DamagedNameListsLeaveTheMacrosWithoutNames) {
  // Byte 78 is the high byte of the first list's length word, so the list claims 0xFF20 bytes.
  // Table byte 138 is the length byte of AutoOpen's name, and 255 there runs past the table's 149
  // bytes.
  const struct {
    const char* name;
    std::function<void(WordDocumentImage&)> damage;
  } cases[] = {
      {"first name list longer than the table", [](WordDocumentImage& d) { PatchTable(d, kFirstListLength + 1, 0xFF); }},
      {"last name runs past the table", [](WordDocumentImage& d) { PatchTable(d, d.TableLength - 11, 0xFF); }},
  };
  test::ScratchFolder folder("kvcompound");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WordDocumentImage image = Document();
    c.damage(image);
    test::WriteFile(folder / "names.doc", image.Bytes);
    CompoundDocument doc;
    ASSERT_EQ(doc.OpenWordDocument(folder / "names.doc", DocumentAccess::Read), DocumentStatus::Opened);
    doc.FindMacroNames();  // AutoOpen: the last entry of both lists
    // The document still opens, but neither accessor may hold a value and the name span must be
    // empty.
    EXPECT_FALSE(doc.CurrentNameA());
    EXPECT_FALSE(doc.CurrentNameB());
    EXPECT_TRUE(doc.CurrentMacroName().empty());
  }
}

TEST(HostileDocumentTest, LoopingChainReachesNoFurtherThanTheFileHoldsSectors) {
  WordDocumentImage image = Document();
  // The first sector names itself as its successor, so the table in the sixth sector is never
  // reached and the open is refused.
  const std::uint32_t start = image.WordChain()[0];
  image.SetNextSector(start, start);
  test::ScratchFolder folder("kvcompound");
  test::WriteFile(folder / "loop.doc", image.Bytes);
  CompoundDocument doc;
  ASSERT_EQ(doc.OpenWordDocument(folder / "loop.doc", DocumentAccess::Read), DocumentStatus::NotWordDocument);

  // The walk may take one step for each sector after the header. Every step stays on the looping
  // sector, so the last allowed step maps to that sector plus 7, and one step more maps nowhere.
  const std::uint64_t sectorsInFile = image.Bytes.size() / 512 - 1;
  const std::uint64_t looped = WordDocumentImage::SectorOffset(start);
  EXPECT_EQ(doc.MapStreamOffset((sectorsInFile - 1) * 512 + 7), std::optional<std::uint64_t>(looped + 7));
  EXPECT_FALSE(doc.MapStreamOffset(sectorsInFile * 512));
  EXPECT_FALSE(doc.MapStreamOffset(0xFFFFFFFFull));
}

TEST(HostileDocumentTest, SectorsBeyondTheHeaderFatListEndTheChain) {
  // The header lists 109 FAT sectors at most, covering sectors 0 to 13951.
  // Even when it claims more, a sector past them has no successor.
  WordDocumentImage image = Document();
  // The header claims 200 FAT sectors while only its first slot lists one; the rest hold the free
  // marker.
  test::PutLe32(image.Bytes, 44, 200);
  // 109 × 128 = 13952, the first sector number that no listed FAT sector covers.
  image.SetNextSector(image.WordChain()[0], 13952);
  test::ScratchFolder folder("kvcompound");
  test::WriteFile(folder / "far.doc", image.Bytes);
  CompoundDocument doc;
  ASSERT_EQ(doc.OpenWordDocument(folder / "far.doc", DocumentAccess::Read), DocumentStatus::NotWordDocument);
  // Sector 13952 still maps to (13952 + 1) × 512, though that lies past the end of the file; only
  // its successor is refused.
  EXPECT_EQ(doc.MapStreamOffset(512), std::optional<std::uint64_t>(13953ull * 512));
  EXPECT_FALSE(doc.MapStreamOffset(1024));
}

}  // namespace
}  // namespace kv
