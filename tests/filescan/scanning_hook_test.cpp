// The two windows of a decoded member that are matched: the one at its entry
// point and its last one.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "scan/filescan/file_scanner.h"
#include "tests/filescan/fixture/scan_fixture.h"
#include "tests/zip/writer/zip_writer.h"

namespace kv::test {
namespace {

constexpr std::size_t kMemberSize = 100000;  // three full windows and a short last one

// A DOS executable header whose entry point is `entry` (a multiple of 16 past
// the 64-byte header) and whose image is `size` bytes.
Bytes ExecutableHeader(std::uint32_t entry, std::uint32_t size) {
  Bytes header(64, 0);
  header[0] = 'M';
  header[1] = 'Z';
  const std::uint32_t pages = (size + 511) / 512;
  const std::uint32_t cs = (entry - 64) / 16;
  header[4] = static_cast<std::uint8_t>(pages);
  header[5] = static_cast<std::uint8_t>(pages >> 8);
  header[8] = 4;  // 64-byte header, in paragraphs
  header[22] = static_cast<std::uint8_t>(cs);
  header[23] = static_cast<std::uint8_t>(cs >> 8);
  return header;
}

Bytes TestProgramMarker() { return BytesOf("KARVELON-TEST-PROGRAM"); }

TEST(ScanningHookTest, MatchesTheEntryWindowAndTheLastWindowOfAMember) {
  struct Case {
    const char* what;
    Bytes member;
    std::optional<std::string> found;  // the virus name, or nothing
    std::optional<std::uint32_t> centralSize = std::nullopt;
  };
  const Bytes filler = Filler(kMemberSize);
  const Case cases[] = {
      {"at the head", WithAt(filler, 0, EicarBytes()), kEicarName},
      {"after the first 4000 bytes", WithAt(filler, 5000, EicarBytes()), std::nullopt},
      {"in the last window", WithAt(filler, kMemberSize - 1000, EicarBytes()), kEicarName},
      {"in the last window of a member whose size lies", WithAt(filler, kMemberSize - 1000, EicarBytes()),
       std::nullopt, kMemberSize + 1},
      {"at a far jump's target", WithAt(WithAt(filler, 0, FarJumpTo(40000)), 40000, EicarBytes()), kEicarName},
      {"at a far jump's target beyond the member", WithAt(filler, 0, FarJumpTo(200000)), std::nullopt},
      // The entry byte opens the second window; the first ends just before it.
      {"at a jump target on a window boundary", WithAt(WithAt(filler, 0, FarJumpTo(32768)), 32768, EicarBytes()),
       kEicarName},
      // A backward jump would lead before the member: its head is matched instead.
      {"behind a backward jump", WithAt(WithAt(filler, 0, {0xE9, 0xF0, 0xFF}), 3, EicarBytes()), kEicarName},
      {"entry point list at an \"MM\" jump's target",
       WithAt(WithAt(filler, 0, {'M', 'M', 0xE9, 0x00, 0x70}), 2 + 0x7000 + 3, EntryMarker()), kEntryVirusName},
      {"entry point list away from the entry point", WithAt(filler, 10, EntryMarker()), std::nullopt},
      {"executable's entry point from its header",
       WithAt(WithAt(filler, 0, ExecutableHeader(0x10000, kMemberSize)), 0x10000, TestProgramMarker()),
       "Karvelon test program"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScanFixture fixture;
    ZipMemberSpec member;
    member.Name = "MEMBER.EXE";
    member.Data = c.member;
    member.Method = 8;
    member.CentralUncompressedSize = c.centralSize;
    const std::string path = fixture.Write("A.ZIP", ZipWriter().Add(member).Build());
    FileScanner scanner(fixture.context);
    scanner.SetKind(FileKind::Archive);

    EXPECT_EQ(scanner.ScanFile(path), c.found.has_value());
    if (c.found) {
      EXPECT_EQ(fixture.Lines(), (std::vector<ReportLine>{{path, "", 0x00040001}, {"MEMBER.EXE", *c.found, 0x00020001}}));
    } else {
      EXPECT_TRUE(fixture.Lines().empty());
    }
  }
}

// The hits of one member never carry over to the next, not even to one that
// is matched nowhere (its entry point lies beyond it, its size is wrong).
TEST(ScanningHookTest, CleanMemberAfterAnInfectedOneIsNotReported) {
  ScanFixture fixture;
  ZipMemberSpec unmatched;
  unmatched.Name = "B.COM";
  unmatched.Data = WithAt(Filler(70000), 0, FarJumpTo(200000));
  unmatched.Method = 8;
  unmatched.CentralUncompressedSize = 70001;
  const std::string path =
      fixture.Write("A.ZIP", ZipWriter().AddDeflated("A.COM", EicarBytes()).Add(unmatched).Build());
  FileScanner scanner(fixture.context);
  scanner.SetKind(FileKind::Archive);

  EXPECT_TRUE(scanner.ScanFile(path));
  EXPECT_EQ(fixture.Lines(), (std::vector<ReportLine>{{path, "", 0x00040001}, {"A.COM", kEicarName, 0x00020001}}));
  EXPECT_EQ(fixture.context.counters.FilesScanned, 2u);
}

}  // namespace
}  // namespace kv::test
