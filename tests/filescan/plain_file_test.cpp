// Programs: the head, entry point and tail windows, the rescan of a program
// that holds an archive, and what is refused before it is opened.

#include <gtest/gtest.h>
#include <sys/stat.h>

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

TEST(PlainFileTest, FindsSignaturesAtTheHeadAndTheTailOnly) {
  struct Case {
    const char* what;
    Bytes bytes;
    bool found;
  };
  const Case cases[] = {
      {"EICAR test file", EicarBytes(), true},
      {"signature at the tail", WithAt(Filler(20000), 20000 - 68, EicarBytes()), true},
      {"signature between head and tail", WithAt(Filler(20000), 8000, EicarBytes()), false},
      {"clean file", Filler(5000), false},
      {"empty file", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScanFixture fixture;
    FileScanner scanner(fixture.context);
    const std::string path = fixture.Write("PROGRAM.COM", c.bytes);
    EXPECT_EQ(scanner.ScanFile(path), c.found);
    if (c.found) {
      EXPECT_EQ(fixture.Lines(), (std::vector<ReportLine>{{path, kEicarName, kInfectedFile}}));
    } else {
      EXPECT_TRUE(fixture.Lines().empty());
    }
    EXPECT_EQ(scanner.TopLevelPath(), path);
    EXPECT_EQ(fixture.context.counters.FilesScanned, 1u);
    EXPECT_EQ(fixture.context.counters.InfectedFound, c.found ? 1u : 0u);
    EXPECT_EQ(fixture.context.counters.ArchivesOpened, 0u);  // an empty file is not rescanned
  }
}

// A ZIP whose first member's name begins with "PK" has those letters at
// offsets 30-31, as a self-extracting program does.
TEST(PlainFileTest, ProgramMarkedPKIsScannedAgainAsAnArchiveWhateverCheckArchivesSays) {
  ScanFixture fixture;
  fixture.context.options.CheckArchives = false;
  const std::string path =
      fixture.Write("SETUP.ZIP", ZipWriter().AddStored("PKEICAR.COM", EicarBytes()).Build());
  FileScanner scanner(fixture.context);
  EXPECT_FALSE(scanner.ClassifyExtension(path));  // a ZIP named directly is still scanned
  ASSERT_EQ(scanner.Kind(), FileKind::Plain);

  EXPECT_TRUE(scanner.ScanFile(path));
  EXPECT_EQ(fixture.Lines(), (std::vector<ReportLine>{
                                 {path, kEicarName, kInfectedFile},  // the stored member's bytes, as a program
                                 {path, "", kInfectedArchive},
                                 {"PKEICAR.COM", kEicarName, kInfectedMember},
                             }));
  EXPECT_EQ(scanner.TopLevelPath(), path);
  EXPECT_EQ(fixture.context.counters.FilesScanned, 2u);
  EXPECT_EQ(fixture.context.counters.InfectedFound, 2u);
  EXPECT_EQ(fixture.context.counters.ArchivesOpened, 1u);
}

// A program marked "PK" that holds no archive is scanned once: as a program.
TEST(PlainFileTest, ProgramMarkedPKThatIsNoArchiveIsScannedOnce) {
  ScanFixture fixture;
  const std::string path = fixture.Write("FAKE.EXE", WithAt(Concat({EntryMarker(), Filler(200)}), 30, BytesOf("PK")));
  FileScanner scanner(fixture.context);
  ASSERT_TRUE(scanner.ClassifyExtension(path));

  EXPECT_TRUE(scanner.ScanFile(path));
  EXPECT_EQ(fixture.Lines(), (std::vector<ReportLine>{{path, kEntryVirusName, kInfectedFile}}));
  EXPECT_EQ(fixture.context.counters.FilesScanned, 1u);
  EXPECT_EQ(fixture.context.counters.ArchivesOpened, 0u);
}

// Refused, and named: a file that was not scanned is no clean file.
TEST(PlainFileTest, NamesWhatIsNotARegularFileWithoutOpeningIt) {
  for (const FileKind kind : {FileKind::Plain, FileKind::Archive, FileKind::Document}) {
    ScanFixture fixture;
    const std::string fifo = fixture.FilePath("PIPE.COM");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string missing = fixture.FilePath("MISSING.COM");
    const std::string folder = fixture.FilesFolder().string();
    for (const std::string& path : {fifo, folder, missing}) {
      SCOPED_TRACE(path);
      FileScanner scanner(fixture.context);
      scanner.SetKind(kind);
      // Opening the FIFO would wait for a writer for ever.
      EXPECT_FALSE(scanner.ScanFile(path));
    }
    constexpr std::uint32_t kNotScanned = ReportFlags::rfNotScanned | ReportFlags::EngineColumn;
    EXPECT_EQ(fixture.Lines(),
              (std::vector<ReportLine>{
                  {fifo, "not scanned: it is not a regular file (a FIFO, socket or device)", kNotScanned},
                  {folder, "not scanned: Is a directory", kNotScanned},
                  {missing, "not scanned: No such file or directory", kNotScanned},
              }));
    EXPECT_EQ(fixture.context.counters.FilesScanned, 0u);
    EXPECT_EQ(fixture.context.counters.ArchivesOpened, 0u);
  }
}

}  // namespace
}  // namespace kv::test
