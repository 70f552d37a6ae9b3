// The macro check: the macros of Word 6/7 documents, decrypted and matched, the
// self-starting ones, and the raw bytes of every other document.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scan/macro/document_check.h"
#include "tests/compound/compound_writer.h"
#include "tests/filescan/fixture/scan_fixture.h"

namespace kv::test {
namespace {

constexpr std::uint32_t kMacroVirus = 0x40010001;
constexpr std::uint32_t kAutoMacro = 0x10010001;
constexpr std::uint32_t kRawFinding = 0x00010001;

// Findings are reported under the name the file scanner gives, not the path.
const std::string kShown = "/archive.zip-->SHOWN.DOC";

std::string Infected() { return "Sub MAIN\nREM " + std::string(reinterpret_cast<const char*>(MacroMarker().data()), MacroMarker().size()) + "\nEnd Sub\n"; }
const std::string kClean = "Sub MAIN\nMsgBox \"hello\"\nEnd Sub\n";

TestMacro Named(const std::string& name, const std::string& text, std::uint8_t key = 0) {
  return {name, text, key, ""};
}

struct Outcome {
  std::vector<ReportLine> lines;
  bool found = false;
  std::uint32_t infected = 0;
};

Outcome Check(ScanFixture& fixture, const Bytes& document) {
  const std::string path = fixture.Write("DOCUMENT.DOC", document);
  Outcome outcome;
  outcome.found = CheckDocument(fixture.context, path, kShown);
  outcome.lines = fixture.Lines();
  outcome.infected = fixture.context.counters.InfectedFound;
  return outcome;
}

Bytes WordDocument(std::vector<TestMacro> macros) {
  WordDocumentOptions options;
  options.Macros = std::move(macros);
  return WriteWordDocument(options).Bytes;
}

TEST(DocumentCheckTest, ReportsTheFirstMacroVirusOrElseASelfStartingMacro) {
  struct Case {
    const char* what;
    std::vector<TestMacro> macros;
    std::vector<ReportLine> lines;
  };
  const ReportLine suspect{kShown, "", kAutoMacro};
  const ReportLine virus{kShown, kTestMacroName, kMacroVirus};
  const Case cases[] = {
      {"aUtOoPeN", {Named("aUtOoPeN", kClean)}, {suspect}},
      {"AutoClose", {Named("AutoClose", kClean)}, {suspect}},
      {"Payload", {Named("Payload", kClean)}, {suspect}},
      {"AUTOEXEC", {Named("Tools", kClean), Named("AUTOEXEC", kClean)}, {suspect}},
      {"AutoOpen with CleanAll", {Named("AutoOpen", kClean), Named("CleanAll", kClean)}, {}},
      {"CleanAll first", {Named("cleanall", kClean), Named("AutoOpen", kClean)}, {}},
      {"a name that only begins like one", {Named("AutoOpener", kClean)}, {}},
      {"no self-starting macro", {Named("Tools", kClean), Named("Format", kClean)}, {}},
      {"infected macro", {Named("Tools", Infected())}, {virus}},
      {"AUTOEXEC then an infected macro", {Named("AUTOEXEC", kClean), Named("Tools", Infected())}, {virus}},
      {"infected, then AutoOpen", {Named("Tools", Infected()), Named("AutoOpen", kClean)}, {virus}},
      {"two infected macros", {Named("One", Infected()), Named("Two", Infected())}, {virus}},
      {"encrypted with key 0x5A", {Named("Tools", Infected(), 0x5A)}, {virus}},
      {"the marker after the first 4000 bytes", {Named("Tools", std::string(4000, ' ') + Infected())}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScanFixture fixture;
    const Outcome outcome = Check(fixture, WordDocument(c.macros));
    EXPECT_EQ(outcome.lines, c.lines);
    const bool infected = !c.lines.empty() && c.lines[0].Flags == kMacroVirus;
    EXPECT_EQ(outcome.found, infected);  // a suspect is neither found nor counted
    EXPECT_EQ(outcome.infected, infected ? 1u : 0u);
  }
}

TEST(DocumentCheckTest, WalksEveryDescriptorOfTheTable) {
  for (const bool descriptorsFirst : {true, false}) {
    SCOPED_TRACE(descriptorsFirst);
    WordDocumentOptions options;
    options.Macros = {Named("Tools", kClean), Named("Format", Infected())};
    options.DescriptorsFirst = descriptorsFirst;
    options.ReverseSectors = true;
    const WordDocumentImage image = WriteWordDocument(options);
    if (descriptorsFirst) {
      // FF 01 02 00: two descriptors from table byte 4.
      const std::size_t table = image.StreamByteOffset(image.TableOffset);
      EXPECT_EQ(Bytes(image.Bytes.begin() + table, image.Bytes.begin() + table + 4), (Bytes{0xFF, 0x01, 0x02, 0x00}));
    }
    ScanFixture fixture;
    EXPECT_EQ(Check(fixture, image.Bytes).lines, (std::vector<ReportLine>{{kShown, kTestMacroName, kMacroVirus}}));
  }
}

// Anything that is not a Word 6/7 document with a command table is matched as
// raw bytes, in blocks of 4000 that do not overlap.
TEST(DocumentCheckTest, MatchesOtherDocumentsAsRawBytes) {
  struct Case {
    const char* what;
    Bytes document;
    bool found;
  };
  WordDocumentOptions later;
  later.Macros = {Named("Tools", Infected())};
  later.FibMagic = 0xA5EC;
  WordDocumentOptions fourth = later;
  fourth.FibMagic = 0xA5DC;
  fourth.StreamsBeforeWord = 2;  // root, two streams, then WordDocument
  const Bytes spreadsheet = WriteCompoundFile({{"Workbook", WithAt(Filler(3000), 2000, MacroMarker())}}).Bytes;
  const Case cases[] = {
      {"later Word layout (0xA5EC)", WriteWordDocument(later).Bytes, true},
      {"WordDocument as the fourth directory entry", WriteWordDocument(fourth).Bytes, true},
      {"spreadsheet", spreadsheet, true},
      {"not a compound file", WithAt(Filler(3000), 100, MacroMarker()), true},
      {"marker in the second block", WithAt(Filler(9000), 5000, MacroMarker()), true},
      {"marker in the last byte's block", WithAt(Filler(8000), 8000, MacroMarker()), true},
      {"marker across two blocks", WithAt(Filler(9000), 3990, MacroMarker()), false},
      {"clean", Filler(9000), false},
      {"empty", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScanFixture fixture;
    const Outcome outcome = Check(fixture, c.document);
    EXPECT_EQ(outcome.found, c.found);
    if (c.found) {
      EXPECT_EQ(outcome.lines, (std::vector<ReportLine>{{kShown, kTestMacroName, kRawFinding}}));
    } else {
      EXPECT_TRUE(outcome.lines.empty());
    }
    EXPECT_EQ(outcome.infected, c.found ? 1u : 0u);
  }
}

TEST(DocumentCheckTest, DocumentWithoutAUsableCommandTableIsNeitherScannedNorReported) {
  // The body carries the marker, which a raw scan would find.
  auto withTableLength = [](std::uint32_t length) {
    WordDocumentOptions options;
    options.Macros = {Named("AutoOpen", kClean)};
    WordDocumentImage image = WriteWordDocument(options);
    PutLe32(image.Bytes, image.FibOffset() + 284, length);
    const Bytes marker = MacroMarker();
    std::copy(marker.begin(), marker.end(), image.Bytes.begin() + static_cast<std::ptrdiff_t>(image.StreamByteOffset(520)));
    return image.Bytes;
  };
  WordDocumentOptions noMacros;
  const struct {
    const char* what;
    Bytes document;
  } cases[] = {
      {"table length 26", withTableLength(26)},
      {"table longer than the file", withTableLength(0x7FFFFFFF)},
      {"no macros", WriteWordDocument(noMacros).Bytes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScanFixture fixture;
    const Outcome outcome = Check(fixture, c.document);
    EXPECT_FALSE(outcome.found);
    EXPECT_TRUE(outcome.lines.empty());
  }
  ScanFixture fixture;
  EXPECT_FALSE(CheckDocument(fixture.context, fixture.FilePath("MISSING.DOC"), kShown));
  EXPECT_TRUE(fixture.Lines().empty());
}

// A command table of 65,535 macros and a name list of 65,535 entries, none
// of which names the first 65,534 macros: looking each name up by its own
// walk of the list took minutes (4.3 billion steps) for this 2 MB document.
// The check must reach the last macro, which the list's last entry names
// AutoOpen.
std::vector<std::uint8_t> ManyMacrosDocument() {
  constexpr std::size_t kMacros = 65535;
  std::vector<std::uint8_t> table = {0xFF, 0x01, 0xFF, 0xFF};  // start, descriptors, count
  for (std::size_t i = 0; i < kMacros; ++i) {
    std::vector<std::uint8_t> descriptor(24, 0);
    descriptor[0] = 0x55;
    const std::uint16_t nameId = i + 1 == kMacros ? 0x4242 : 0xFFFF;
    descriptor[2] = static_cast<std::uint8_t>(nameId);
    descriptor[3] = static_cast<std::uint8_t>(nameId >> 8);
    table.insert(table.end(), descriptor.begin(), descriptor.end());  // no text
  }
  // The name lists: an empty first list, then 65,534 unnamed entries of id 0.
  table.insert(table.end(), {0x10, 0x00, 0x00, 0x00});
  table.insert(table.end(), (kMacros - 1) * 4, 0x00);
  const std::string autoOpen = "AutoOpen";
  table.insert(table.end(), {0x42, 0x42, static_cast<std::uint8_t>(autoOpen.size())});
  table.insert(table.end(), autoOpen.begin(), autoOpen.end());
  table.insert(table.end(), {0x00, 0x40});

  std::vector<std::uint8_t> stream(512, 0);  // the file information block
  PutLe16(stream, 0, 0xA5DC);
  PutLe32(stream, 280, static_cast<std::uint32_t>(stream.size()));
  PutLe32(stream, 284, static_cast<std::uint32_t>(table.size()));
  stream.insert(stream.end(), table.begin(), table.end());
  return WriteCompoundFile({{"WordDocument", stream}}).Bytes;
}

TEST(DocumentCheckTest, TheMostMacrosADocumentCountsAreAllChecked) {
  const Bytes document = ManyMacrosDocument();
  ASSERT_LT(document.size(), std::size_t{3} << 20);
  ScanFixture fixture;
  const Outcome outcome = Check(fixture, document);
  EXPECT_EQ(outcome.lines, (std::vector<ReportLine>{{kShown, "", kAutoMacro}}));
}

// The walk ends at the document's own macro count, however many marked
// descriptors follow: the third one here is no macro of the document.
TEST(DocumentCheckTest, TheMacroWalkEndsAtTheDocumentsCount) {
  WordDocumentOptions options;
  options.Macros = {Named("a", kClean), Named("b", kClean), Named("AutoOpen", kClean)};
  for (const std::uint16_t count : {3, 2}) {
    SCOPED_TRACE(count);
    WordDocumentImage image = WriteWordDocument(options);
    // The count stands after the start byte and the section byte.
    PutLe16(image.Bytes, image.StreamByteOffset(image.TableOffset + 2), count);
    ScanFixture fixture;
    const Outcome outcome = Check(fixture, image.Bytes);
    EXPECT_EQ(outcome.lines.size(), count == 3 ? 1u : 0u);
  }
}

}  // namespace
}  // namespace kv::test
