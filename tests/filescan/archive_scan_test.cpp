// Archives: members decoded into the matcher, members extracted and scanned
// again, the report entries and counters they give, Stop, and the temporary
// copies.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/fault_plan.h"
#include "scan/filescan/file_scanner.h"
#include "tests/compound/compound_writer.h"
#include "tests/filescan/fixture/scan_fixture.h"
#include "tests/zip/writer/zip_writer.h"

namespace kv::test {
namespace {

constexpr std::uint32_t kInfectedFile = 0x00010001;
constexpr std::uint32_t kInfectedArchive = 0x00040001;
constexpr std::uint32_t kInfectedMember = 0x00020001;
constexpr std::uint32_t kAutoMacro = 0x10010001;

// Every test leaves the temporary folder as it found it: empty.
class ArchiveScanTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_TRUE(fixture.TempFiles().empty()); }

  // Scans `name` as the folder walk does: classified, then scanned.
  bool Scan(FileScanner& scanner, const std::string& path) {
    scanner.ClassifyExtension(path);
    return scanner.ScanFile(path);
  }

  std::string WriteZip(const std::string& name, const ZipWriter& zip) { return fixture.Write(name, zip.Build()); }

  ScanFixture fixture;
};

TEST_F(ArchiveScanTest, InfectedMemberOfANestedArchiveIsReportedUnderBothArchives) {
  const Bytes inner = ZipWriter().AddDeflated("X.COM", EicarBytes()).Build();
  const std::string outer = WriteZip("OUTER.ZIP", ZipWriter().AddDeflated("INNER.ZIP", inner));
  FileScanner scanner(fixture.context);

  EXPECT_FALSE(Scan(scanner, outer));  // the finding is the inner archive's
  EXPECT_EQ(fixture.Lines(), (std::vector<ReportLine>{
                                 {outer + "-->INNER.ZIP", "", kInfectedArchive},
                                 {"X.COM", kEicarName, kInfectedMember},
                                 {outer, "", kInfectedArchive},
                             }));
  EXPECT_EQ(fixture.context.counters.ArchivesOpened, 2u);
  EXPECT_EQ(fixture.context.counters.FilesScanned, 1u);
  EXPECT_EQ(fixture.context.counters.InfectedFound, 1u);
}

TEST_F(ArchiveScanTest, OneArchiveEntryComesBeforeItsMemberEntries) {
  const std::string path = WriteZip("TWO.ZIP", ZipWriter()
                                                   .AddStored("README.TXT", EicarBytes())  // refused by its name
                                                   .AddDeflated("A.COM", EicarBytes())
                                                   .AddStored("CLEAN.EXE", Filler(3000))
                                                   .AddStored("B.COM", EicarBytes()));
  FileScanner scanner(fixture.context);

  EXPECT_TRUE(Scan(scanner, path));
  EXPECT_EQ(fixture.Lines(), (std::vector<ReportLine>{
                                 {path, "", kInfectedArchive},
                                 {"A.COM", kEicarName, kInfectedMember},
                                 {"B.COM", kEicarName, kInfectedMember},
                             }));
  EXPECT_EQ(fixture.context.counters.FilesScanned, 3u);
  EXPECT_EQ(fixture.context.counters.InfectedFound, 2u);
  EXPECT_EQ(fixture.context.counters.ArchivesOpened, 1u);
}

TEST_F(ArchiveScanTest, DocumentMembersAreCheckedUnderTheirNestedName) {
  WordDocumentOptions word;
  word.Macros = {{"AutoOpen", "Sub MAIN\nEnd Sub\n", 0, ""}};
  const Bytes autoOpen = WriteWordDocument(word).Bytes;
  const Bytes rawInfected = Concat({Filler(100), MacroMarker()});
  const std::string path =
      WriteZip("DOCS.ZIP", ZipWriter().AddDeflated("A.DOC", autoOpen).AddDeflated("dir/b.xls", rawInfected));
  FileScanner scanner(fixture.context);

  EXPECT_FALSE(Scan(scanner, path));
  EXPECT_EQ(fixture.Lines(), (std::vector<ReportLine>{
                                 {path + "-->A.DOC", "", kAutoMacro},  // a suspect is not an infection
                                 {path + "-->dir/b.xls", kTestMacroName, kInfectedFile},
                                 {path, "", kInfectedArchive},
                             }));
  EXPECT_EQ(fixture.context.counters.FilesScanned, 0u);
  EXPECT_EQ(fixture.context.counters.InfectedFound, 1u);
}

TEST_F(ArchiveScanTest, CaptionShowsEachMemberAsItIsWorkedOn) {
  ZipMemberSpec imploded;
  imploded.Name = "OLD.COM";
  imploded.Data = EicarBytes();
  imploded.Method = 6;
  const std::string path = WriteZip(
      "MIXED.ZIP",
      ZipWriter().Add(imploded).AddDeflated("B.DOC", Filler(10)).AddStored("NOTES.TXT", Filler(10)).AddStored("C.COM", Filler(10)));
  std::vector<std::string> captions;
  fixture.context.callbacks.SetStatus = [&](const std::string& text) { captions.push_back(text); };
  FileScanner scanner(fixture.context);

  Scan(scanner, path);
  // The imploded member is tried (by libarchive, which cannot decode it
  // either); the refused one passes without a caption.
  EXPECT_EQ(captions, (std::vector<std::string>{path, "Inflating OLD.COM", "Extracting B.DOC", path + "-->B.DOC",
                                                "Inflating C.COM"}));
}

// Each archive holds a member that is not scanned, or not to its end, then an
// infected one that must still be found. What is not scanned is named (its
// nested name, and why); a hit made before a member was cut short is kept.
TEST_F(ArchiveScanTest, MembersThatCannotBeDecodedAreNamedAndTheWalkGoesOn) {
  struct Case {
    const char* what;
    ZipMemberSpec member;
    std::uint64_t memberLimit;
    std::uint32_t filesScanned;
    // The lines before Z.COM's; "@" stands for the archive's path.
    std::vector<ReportLine> lines;
  };
  auto member = [](std::string name, Bytes data, std::uint16_t method) {
    ZipMemberSpec m;
    m.Name = std::move(name);
    m.Data = std::move(data);
    m.Method = method;
    return m;
  };
  constexpr std::uint32_t kNotScanned = ReportFlags::rfNotScanned | ReportFlags::EngineColumn;
  const ReportLine archive{"@", "", kInfectedArchive};
  const ReportLine damaged{"@-->A.COM", "scanned only in part: its compressed data is damaged", kNotScanned};
  const ReportLine disagrees{"@-->A.COM", "not scanned: its local header disagrees with the central directory",
                             kNotScanned};
  const std::string cut = "scanned only in part: it decodes to more than the limit of one member (40000 bytes)";

  ZipMemberSpec garbage = member("A.COM", EicarBytes(), 8);
  garbage.RawData = Bytes(64, 0xFF);
  ZipMemberSpec truncated = member("A.COM", Concat({EicarBytes(), Filler(50000)}), 8);
  truncated.RawData = RawDeflate(truncated.Data);
  truncated.RawData->resize(truncated.RawData->size() / 2);
  ZipMemberSpec pastEnd = member("A.COM", EicarBytes(), 0);
  pastEnd.LocalHeaderOffset = 0x7FFFFF00;
  ZipMemberSpec encrypted = member("A.COM", EicarBytes(), 0);
  encrypted.Flags = 1;
  ZipMemberSpec otherMethod = member("A.COM", EicarBytes(), 8);
  otherMethod.CentralMethod = 0;
  // Other readers would show A.TXT, which the filter refuses: the member
  // would pass unscanned and unnamed if the local name were trusted alone.
  ZipMemberSpec otherName = member("A.COM", EicarBytes(), 0);
  otherName.CentralName = "A.TXT";
  ZipMemberSpec bzip2 = member("A.COM", EicarBytes(), 12);
  const Case cases[] = {
      {"imploded (method 6)", member("A.COM", EicarBytes(), 6), kZipMemberLimit, 1,
       {{"@-->A.COM", "not scanned: compression method 6 is not supported", kNotScanned}, archive}},
      {"deflate64 (method 9)", member("A.COM", EicarBytes(), 9), kZipMemberLimit, 1,
       {{"@-->A.COM", "not scanned: compression method 9 is not supported", kNotScanned}, archive}},
      // Handed to libarchive, whose bzip2 decoder refuses what is no bzip2 data.
      {"bzip2 (method 12) of bad data", bzip2, kZipMemberLimit, 2,
       {{"@-->A.COM", "scanned only in part: its compressed data is damaged (bzip2 decompression failed)",
         kNotScanned},
        archive}},
      {"refused extension", member("A.TXT", EicarBytes(), 0), kZipMemberLimit, 1, {archive}},
      {"empty member", member("A.COM", {}, 0), kZipMemberLimit, 2, {archive}},
      {"encrypted", encrypted, kZipMemberLimit, 1,
       {{"@-->A.COM", "not scanned: it is encrypted", kNotScanned}, archive}},
      {"bad deflate data", garbage, kZipMemberLimit, 2, {damaged, archive}},
      {"deflate data cut short", truncated, kZipMemberLimit, 2, {damaged, archive}},
      {"local header past the end", pastEnd, kZipMemberLimit, 1, {disagrees, archive}},
      {"local method not the central one", otherMethod, kZipMemberLimit, 1, {disagrees, archive}},
      {"local name not the central one", otherName, kZipMemberLimit, 1,
       {{"@-->A.TXT", "not scanned: its local header disagrees with the central directory", kNotScanned},
        archive}},
      // The first window matched before the limit cut the member: kept.
      {"cut by the member limit", member("A.COM", Concat({EicarBytes(), Filler(100000)}), 8), 40000, 2,
       {archive, {"A.COM", kEicarName, kInfectedMember}, {"@-->A.COM", cut, kNotScanned}}},
      // The copy cut at the limit is checked for what it holds.
      {"document cut by the member limit", member("A.DOC", Concat({MacroMarker(), Filler(100000)}), 8), 40000, 1,
       {{"@-->A.DOC", kTestMacroName, kInfectedFile}, archive, {"@-->A.DOC", cut, kNotScanned}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScanFixture local;
    const std::string path = local.Write("A.ZIP", ZipWriter().Add(c.member).AddStored("Z.COM", EicarBytes()).Build());
    FileScanner scanner(local.context, ArchiveLimits{.MemberLimit = c.memberLimit});
    scanner.ClassifyExtension(path);
    EXPECT_TRUE(scanner.ScanFile(path));
    std::vector<ReportLine> expected;
    for (ReportLine line : c.lines) {
      if (line.Text.starts_with('@')) line.Text.replace(0, 1, path);
      expected.push_back(line);
    }
    expected.push_back({"Z.COM", kEicarName, kInfectedMember});
    EXPECT_EQ(local.Lines(), expected);
    EXPECT_EQ(local.context.counters.FilesScanned, c.filesScanned);
    EXPECT_EQ(local.context.counters.InfectedFound,
              static_cast<std::uint32_t>(std::ranges::count_if(expected, [](const ReportLine& line) {
                return (line.Flags & (ReportFlags::rfInfectedFile | ReportFlags::rfInfectedMember)) != 0;
              })));
    EXPECT_TRUE(local.TempFiles().empty());
  }
}

TEST_F(ArchiveScanTest, StopEndsTheArchiveAfterTheCurrentMember) {
  const std::string path =
      WriteZip("STOP.ZIP", ZipWriter().AddStored("A.COM", EicarBytes()).AddStored("B.COM", EicarBytes()));
  fixture.context.callbacks.Pump = [&] { fixture.context.options.StopRequested = true; };
  FileScanner scanner(fixture.context);

  EXPECT_TRUE(Scan(scanner, path));
  EXPECT_EQ(fixture.Lines(), (std::vector<ReportLine>{{path, "", kInfectedArchive}, {"A.COM", kEicarName, kInfectedMember}}));
  EXPECT_EQ(fixture.context.counters.FilesScanned, 1u);
  // The engine buffer is the match window again.
  EXPECT_EQ(fixture.context.engine.window.Buffer, fixture.context.engineBuffer.data());
  EXPECT_EQ(fixture.context.engine.window.WindowSize, kFileWindowSize);
}

TEST_F(ArchiveScanTest, StopDuringANestedArchiveEndsEveryLevelAndLeavesNoCopy) {
  const Bytes inner = ZipWriter().AddStored("A.COM", EicarBytes()).Build();
  const std::string path =
      WriteZip("OUTER.ZIP", ZipWriter().AddStored("INNER.ZIP", inner).AddStored("B.COM", EicarBytes()));
  fixture.context.callbacks.Pump = [&] { fixture.context.options.StopRequested = true; };
  FileScanner scanner(fixture.context);

  EXPECT_FALSE(Scan(scanner, path));
  // The copy was made before the stop was seen, and the inner walk ended at once.
  EXPECT_TRUE(fixture.Lines().empty());
  EXPECT_EQ(fixture.context.counters.ArchivesOpened, 2u);
  EXPECT_EQ(fixture.context.counters.FilesScanned, 0u);
}

// The copy's name is ours, whatever the member is called: nothing is written
// where a hostile name points.
TEST_F(ArchiveScanTest, ExtractedCopyIsAPrivateTemporaryFileOfOurOwnNaming) {
  const std::string hostile = "../ESCAPE.DOC";
  const std::string path = WriteZip("EVIL.ZIP", ZipWriter().AddStored(hostile, Concat({Filler(70000), MacroMarker()})));
  std::vector<std::string> copies;
  fixture.context.callbacks.Pump = [&] {
    for (const auto& entry : std::filesystem::directory_iterator(fixture.TempFolder())) {
      struct stat info {};
      ASSERT_EQ(::stat(entry.path().c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 0777, 0600u);
      copies.push_back(entry.path().filename());
    }
  };
  FileScanner scanner(fixture.context);

  Scan(scanner, path);
  ASSERT_EQ(copies.size(), 3u);  // one per decoded window, the same file each time
  EXPECT_EQ(copies[0].size(), 9u);
  EXPECT_EQ(copies[0].substr(0, 3), "ZIP");
  EXPECT_EQ(copies[1], copies[0]);
  EXPECT_EQ(fixture.Lines(), (std::vector<ReportLine>{{path + "-->" + hostile, kTestMacroName, kInfectedFile},
                                                      {path, "", kInfectedArchive}}));
  EXPECT_FALSE(std::filesystem::exists(fixture.TempFolder().parent_path() / "ESCAPE.DOC"));
}

TEST_F(ArchiveScanTest, MemberNameEndsAtAZeroByte) {
  const std::string stored("EICAR.COM\0.TXT", 14);
  const std::string path = WriteZip("NUL.ZIP", ZipWriter().AddStored(stored, EicarBytes()));
  FileScanner scanner(fixture.context);

  EXPECT_TRUE(Scan(scanner, path));
  EXPECT_EQ(fixture.Lines(), (std::vector<ReportLine>{{path, "", kInfectedArchive}, {"EICAR.COM", kEicarName, kInfectedMember}}));
}

// A member that cannot be copied out is not scanned, the scan says so and goes
// on to the next member: a full or missing temporary folder never passes for
// a clean archive.
TEST_F(ArchiveScanTest, AMemberThatCannotBeCopiedOutIsSaidAndTheScanGoesOn) {
  const Bytes inner = ZipWriter().AddStored("X.COM", EicarBytes()).Build();
  const std::string path = WriteZip(
      "A.ZIP",
      ZipWriter().AddStored("B.DOC", MacroMarker()).AddStored("INNER.ZIP", inner).AddStored("C.COM", EicarBytes()));
  const std::vector<ReportLine> onlyC = {{path, "", kInfectedArchive}, {"C.COM", kEicarName, kInfectedMember}};

  // The first write into a temporary copy, found by a run that only counts.
  std::size_t firstWrite = 0;
  {
    ScanFixture counted;
    FileScanner scanner(counted.context);
    FaultPlan counting;
    const FaultPlan::Installed installed(counting);
    scanner.ClassifyExtension(path);
    static_cast<void>(scanner.ScanFile(path));
    const auto& calls = counting.Calls();
    firstWrite = static_cast<std::size_t>(std::find(calls.begin(), calls.end(), FileCall::Write) - calls.begin()) + 1;
    ASSERT_LE(firstWrite, calls.size());
  }

  struct Case {
    const char* name;
    bool missingFolder;
    FaultKind fault;
    std::vector<std::string> passedOver;
  };
  const Case cases[] = {
      {"no temporary folder", true, FaultKind::IoError, {path + "-->B.DOC", path + "-->INNER.ZIP"}},
      {"disk full at the first write", false, FaultKind::NoSpace, {path + "-->B.DOC"}},
      {"I/O error at the first write", false, FaultKind::IoError, {path + "-->B.DOC"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScanFixture local;
    if (c.missingFolder) local.context.tempFolder = (local.TempFolder() / "missing/").string();
    std::vector<std::string> said;
    std::string reasons;
    local.context.callbacks.PassedOver = [&](const std::string& what, const std::string& reason) {
      said.push_back(what);
      reasons += reason + "\n";
    };
    FileScanner scanner(local.context);
    FaultPlan plan(c.missingFolder ? 0 : firstWrite, c.fault);
    {
      const FaultPlan::Installed installed(plan);
      scanner.ClassifyExtension(path);
      EXPECT_TRUE(scanner.ScanFile(path));
    }
    EXPECT_EQ(said, c.passedOver);
    EXPECT_NE(reasons.find("not scanned: its temporary copy could not be written ("), std::string::npos) << reasons;
    // The nested archive, copied out when the disk had room again, is scanned.
    std::vector<ReportLine> expected = onlyC;
    if (!c.missingFolder) {
      expected = {{path + "-->INNER.ZIP", "", kInfectedArchive}, {"X.COM", kEicarName, kInfectedMember},
                  {path, "", kInfectedArchive}, {"C.COM", kEicarName, kInfectedMember}};
    }
    // Each member said to be passed over has its report line, where the walk met it.
    std::vector<std::string> named;
    std::vector<ReportLine> found;
    for (const ReportLine& line : local.Lines()) {
      if (line.Flags & ReportFlags::rfNotScanned) {
        named.push_back(line.Text);
        EXPECT_TRUE(line.Detail.starts_with("not scanned: its temporary copy could not be written (")) << line.Detail;
      } else {
        found.push_back(line);
      }
    }
    EXPECT_EQ(named, c.passedOver);
    ASSERT_FALSE(local.Lines().empty());
    EXPECT_EQ(local.Lines().front().Text, c.passedOver.front());
    EXPECT_EQ(found, expected);
    EXPECT_TRUE(local.TempFiles().empty());
  }
}

// A chain of archives, each holding the next; the innermost holds X.COM.
Bytes ArchiveChain(std::size_t archives) {
  Bytes bytes = ZipWriter().AddStored("X.COM", EicarBytes()).Build();
  for (std::size_t level = archives - 1; level > 0; --level) {
    bytes = ZipWriter().AddStored("LEVEL" + std::to_string(level) + ".ZIP", bytes).Build();
  }
  return bytes;
}

TEST_F(ArchiveScanTest, ArchivesNestedDeeperThanSixteenLevelsAreNotOpened) {
  for (const std::size_t archives : {17u, 18u}) {
    SCOPED_TRACE(archives);
    ScanFixture local;
    const std::string path = local.Write("CHAIN.ZIP", ArchiveChain(archives));
    FileScanner scanner(local.context);
    scanner.ClassifyExtension(path);
    scanner.ScanFile(path);
    EXPECT_EQ(local.context.counters.ArchivesOpened, 17u);
    EXPECT_EQ(local.context.counters.InfectedFound, archives == 17 ? 1u : 0u);
    // The archive that is not opened is named.
    const std::vector<ReportLine> lines = local.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().Detail == "not scanned: it is nested in more than 16 archives", archives == 18);
    EXPECT_TRUE(local.TempFiles().empty());
  }
}

}  // namespace
}  // namespace kv::test
