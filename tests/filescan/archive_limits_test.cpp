// What an archive scan leaves out is named: a spent budget, members beyond
// the most one archive is walked for, a central directory that breaks off or
// counts otherwise than its end record. A file named as an archive that is
// none is scanned as a plain file, and ZIP64 numbers are read.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan/filescan/file_scanner.h"
#include "tests/filescan/fixture/scan_fixture.h"
#include "tests/zip/writer/zip_writer.h"

namespace kv::test {
namespace {

constexpr std::uint32_t kInfectedFile = 0x00010001;
constexpr std::uint32_t kInfectedArchive = 0x00040001;
constexpr std::uint32_t kInfectedMember = 0x00020001;
constexpr std::uint32_t kNotScanned = ReportFlags::rfNotScanned | ReportFlags::EngineColumn;

const std::string kBudgetSpent =
    "scan ended here: the work one file may cost was spent; the rest of the file was not scanned";

std::vector<ReportLine> ScanArchive(ScanFixture& fixture, const std::string& path, ArchiveLimits limits = {}) {
  FileScanner scanner(fixture.context, limits);
  scanner.ClassifyExtension(path);
  static_cast<void>(scanner.ScanFile(path));
  EXPECT_TRUE(fixture.TempFiles().empty());
  return fixture.Lines();
}

// Five members of 40,000 zeros, then the test file: whichever part of the
// budget runs out, the place is named once and nothing after it is looked at.
TEST(ArchiveLimitsTest, ASpentBudgetNamesWhereTheWorkOnTheFileEnded) {
  struct Case {
    const char* what;
    ArchiveLimits limits;
    const char* stoppedAt;
  };
  const Case cases[] = {
      {"decoded bytes", {.FileBudget = 100000}, "Z3.DLL"},
      {"compressed bytes read", {.ReadBudget = 100000}, "Z3.DLL"},
      {"members visited", {.VisitBudget = 3}, "Z4.DLL"},
  };
  ZipWriter zip;
  for (int i = 1; i <= 5; ++i) zip.AddStored("Z" + std::to_string(i) + ".DLL", Bytes(40000, 0));
  zip.AddStored("EICAR.COM", EicarBytes());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScanFixture fixture;
    const std::string path = fixture.Write("ZEROS.ZIP", zip.Build());
    EXPECT_EQ(ScanArchive(fixture, path, c.limits),
              (std::vector<ReportLine>{{path + "-->" + c.stoppedAt, kBudgetSpent, kNotScanned}}));
    EXPECT_EQ(fixture.context.counters.InfectedFound, 0u);
  }
}

TEST(ArchiveLimitsTest, ADirectoryThatBreaksOffOrMiscountsIsNamedAfterWhatItHeld) {
  struct Case {
    const char* what;
    ZipWriter zip;
    ArchiveLimits limits;
    std::string detail;
  };
  ZipWriter miscounted;
  miscounted.AddStored("A.TXT", Filler(100)).AddStored("B.COM", EicarBytes()).EntryCount = 1;
  ZipWriter broken;
  broken.AddStored("B.COM", EicarBytes()).AddStored("C.COM", EicarBytes()).Last().CentralSignature = 0;
  ZipWriter crowded;
  crowded.AddStored("B.COM", EicarBytes()).AddStored("A.TXT", Filler(10)).AddStored("C.COM", EicarBytes());
  Case cases[] = {
      // A reader that trusted the count would never see B.COM.
      {"end record counting 1 of 2 members", miscounted, {},
       "damaged archive: its end record and its central directory count different members (1 / 2)"},
      {"second central header broken", broken, {}, "not scanned to its end: its central directory is damaged"},
      {"more members than one archive is walked for", crowded, {.MaxMembers = 2},
       "not scanned to its end: members beyond the 2th were not scanned"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScanFixture fixture;
    const std::string path = fixture.Write("A.ZIP", c.zip.Build());
    EXPECT_EQ(ScanArchive(fixture, path, c.limits), (std::vector<ReportLine>{{path, "", kInfectedArchive},
                                                                              {"B.COM", kEicarName, kInfectedMember},
                                                                              {path, c.detail, kNotScanned}}));
  }
}

// The default: the 65,536th member is not looked at, and that is said.
TEST(ArchiveLimitsTest, MembersBeyondThe65535thAreNamed) {
  ZipWriter zip;
  for (int i = 0; i < 65535; ++i) zip.AddStored("f", {});
  zip.AddStored("LAST.COM", EicarBytes());
  ScanFixture fixture;
  const std::string path = fixture.Write("MANY.ZIP", zip.Build());
  EXPECT_EQ(ScanArchive(fixture, path),
            (std::vector<ReportLine>{{path, "not scanned to its end: members beyond the 65535th were not scanned",
                                      kNotScanned}}));
}

TEST(ArchiveLimitsTest, AFileNamedAsAnArchiveThatIsNoneIsScannedAsAPlainFile) {
  ScanFixture fixture;
  const std::string plain = fixture.Write("F.ZIP", EicarBytes());
  EXPECT_EQ(ScanArchive(fixture, plain), (std::vector<ReportLine>{{plain, kEicarName, kInfectedFile}}));
  EXPECT_EQ(fixture.context.counters.ArchivesOpened, 0u);
  EXPECT_EQ(fixture.context.counters.FilesScanned, 1u);

  ScanFixture nested;
  const std::string outer = nested.Write("OUTER.ZIP", ZipWriter().AddDeflated("INNER.ZIP", EicarBytes()).Build());
  EXPECT_EQ(ScanArchive(nested, outer), (std::vector<ReportLine>{{outer + "-->INNER.ZIP", kEicarName, kInfectedFile},
                                                                 {outer, "", kInfectedArchive}}));
}

// A member whose sizes and local header offset stand in its ZIP64 extra field:
// the test file at its end is found by the last-window match, which needs
// the real size.
TEST(ArchiveLimitsTest, AMembersZip64NumbersAreRead) {
  const Bytes data = Concat({Filler(70000), EicarBytes()});
  ZipMemberSpec member;
  member.Name = "BIG.EXE";
  member.Data = data;
  member.CentralCompressedSize = member.CentralUncompressedSize = member.LocalHeaderOffset = 0xFFFFFFFF;
  member.CentralExtra = Zip64Extra({data.size(), data.size(), 0});
  ScanFixture fixture;
  const std::string path = fixture.Write("Z64.ZIP", ZipWriter().Add(member).Build());
  EXPECT_EQ(ScanArchive(fixture, path),
            (std::vector<ReportLine>{{path, "", kInfectedArchive}, {"BIG.EXE", kEicarName, kInfectedMember}}));
}

}  // namespace
}  // namespace kv::test
