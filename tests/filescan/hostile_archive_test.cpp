// Small archives built to keep a scan busy for minutes: each must end within
// the budget of one file, say where its work ended, and leave no temporary
// copy behind. Built by code at a few megabytes each, with the scanner's own
// limits; how fast they end is a matter for a release build, not for this
// sanitized one.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan/filescan/file_scanner.h"
#include "tests/filescan/fixture/scan_fixture.h"
#include "tests/zip/writer/zip_writer.h"

namespace kv::test {
namespace {

constexpr std::uint32_t kNotScanned = ReportFlags::rfNotScanned | ReportFlags::EngineColumn;
constexpr std::size_t kMembers = 65535;

const std::string kBudgetSpent =
    "scan ended here: the work one file may cost was spent; the rest of the file was not scanned";

// `count` central entries named `name`, every one pointing at the one local
// header at the start: the data is stored once and read once per entry.
Bytes SharedDataArchive(const std::string& name, std::uint16_t method, const Bytes& raw,
                        std::uint32_t uncompressedSize, std::size_t count) {
  ZipWriter zip;
  for (std::size_t i = 0; i < count; ++i) {
    ZipMemberSpec member;
    member.Name = name;
    member.Method = method;
    member.RawData = i == 0 ? raw : Bytes{};
    member.CentralCompressedSize = static_cast<std::uint32_t>(raw.size());
    member.CentralUncompressedSize = uncompressedSize;
    member.LocalHeaderOffset = 0;
    zip.Add(std::move(member));
  }
  return zip.Build();
}

// Empty stored DEFLATE blocks (header bits 000, LEN 0, NLEN 0xFFFF) that
// decode to nothing, closed by an empty final block.
Bytes EmptyBlocks(std::size_t bytes) {
  Bytes out;
  while (out.size() + 5 + 2 <= bytes) {
    for (const int b : {0x00, 0x00, 0x00, 0xFF, 0xFF}) out.push_back(static_cast<std::uint8_t>(b));
  }
  out.push_back(0x03);
  out.push_back(0x00);
  return out;
}

struct HostileRun {
  std::vector<ReportLine> lines;
  std::uint32_t archivesOpened = 0;
};

HostileRun Scan(const Bytes& archive) {
  ScanFixture fixture;
  const std::string path = fixture.Write("HOSTILE.ZIP", archive);
  FileScanner scanner(fixture.context);
  scanner.ClassifyExtension(path);
  static_cast<void>(scanner.ScanFile(path));
  EXPECT_TRUE(fixture.TempFiles().empty());
  HostileRun run{fixture.Lines(), fixture.context.counters.ArchivesOpened};
  for (ReportLine& line : run.lines) {
    if (line.Text.starts_with(path)) line.Text.replace(0, path.size(), "HOSTILE.ZIP");
  }
  return run;
}

// Each entry reads 1 MiB that decodes to nothing: reading, not decoding, is
// the cost, and the compressed bytes read end it.
TEST(HostileArchiveTest, EntriesOverEmptyDeflateBlocksEndAtTheReadBudget) {
  const Bytes archive = SharedDataArchive("e.com", 8, EmptyBlocks(std::size_t{1} << 20), 0, kMembers);
  const HostileRun run = Scan(archive);
  EXPECT_EQ(run.lines, (std::vector<ReportLine>{{"HOSTILE.ZIP-->e.com", kBudgetSpent, kNotScanned}}));
}

// Each entry is the same inner archive of as many entries: the member visits,
// nested ones counted, end it.
TEST(HostileArchiveTest, EntriesSharingANestedArchiveOfAsManyEntriesEndAtTheVisitBudget) {
  const Bytes inner = SharedDataArchive("e.com", 0, Bytes{}, 0, kMembers);
  const Bytes outer =
      SharedDataArchive("i.zip", 8, RawDeflate(inner, 9), static_cast<std::uint32_t>(inner.size()), kMembers);
  ASSERT_LT(outer.size(), std::size_t{8} << 20);
  const HostileRun run = Scan(outer);
  ASSERT_EQ(run.lines.size(), 1u);
  EXPECT_TRUE(run.lines[0].Text.starts_with("HOSTILE.ZIP-->i.zip")) << run.lines[0].Text;
  EXPECT_EQ(run.lines[0].Detail, kBudgetSpent);
  EXPECT_EQ(run.lines[0].Flags, kNotScanned);
  // The outer archive and no more inner copies than the visits allow.
  EXPECT_LE(run.archivesOpened, 1u + kZipVisitBudget / kMembers);
}

}  // namespace
}  // namespace kv::test
