// Containers besides ZIP as users get them: made by the real archivers in
// the test (tar with its compressions, 7z, cpio, genisoimage, ar, dpkg-deb,
// gcab, 7z's ZIP methods that our ZIP reader does not decode) and scanned
// member by member through libarchive, with the findings where the engine
// looks (a member's head, its entry point, its tail).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scan/filescan/file_scanner.h"
#include "tests/archive/archive_test_support.h"
#include "tests/filescan/fixture/scan_fixture.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kNotScannedFlag = ReportFlags::rfNotScanned;

void WriteBytes(const fs::path& path, const Bytes& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
}

// Three infected members, each found in another window, and a clean one.
void WriteMembers(const fs::path& folder) {
  WriteBytes(folder / "head.com", Concat({EicarBytes(), Filler(100000)}));
  WriteBytes(folder / "tail.com", Concat({Filler(100000), EicarBytes()}));
  WriteBytes(folder / "entry.com", WithAt(WithAt(Filler(100000), 0, FarJumpTo(40000)), 40000, EicarBytes()));
  WriteBytes(folder / "clean.com", Filler(5000));
}

bool Infected(const ReportLine& line) {
  return (line.Flags & (ReportFlags::rfInfectedFile | ReportFlags::rfInfectedMember)) != 0;
}

std::vector<std::string> FoundNames(const std::vector<ReportLine>& lines) {
  std::vector<std::string> names;
  for (const ReportLine& line : lines) {
    if (!Infected(line)) continue;
    const std::size_t cut = line.Text.find_last_of("/>");
    names.push_back(cut == std::string::npos ? line.Text : line.Text.substr(cut + 1));
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<ReportLine> NotScanned(const std::vector<ReportLine>& lines) {
  std::vector<ReportLine> said;
  std::ranges::copy_if(lines, std::back_inserter(said),
                       [](const ReportLine& line) { return (line.Flags & kNotScannedFlag) != 0; });
  return said;
}

class ContainerToolTest : public ::testing::Test {
 protected:
  std::string Folder() const { return fixture.FilesFolder().string(); }
  // Runs a tool in the files folder; skips the test when it is missing.
  void Make(const std::vector<std::string>& argv, const std::string& output = {}, const std::string& input = {}) {
    if (!HaveTool(argv[0])) GTEST_SKIP() << argv[0] << " is not installed";
    ASSERT_TRUE(RunTool(Folder(), argv, output, input)) << argv[0];
  }
  std::vector<ReportLine> Scan(const std::string& name, ArchiveLimits limits = {}) {
    FileScanner scanner(fixture.context, limits);
    const std::string path = fixture.FilePath(name);
    EXPECT_TRUE(scanner.ClassifyExtension(path)) << name;
    scanner.ScanFile(path);
    EXPECT_TRUE(fixture.TempFiles().empty());
    return fixture.Lines();
  }

  ScanFixture fixture;
};

TEST_F(ContainerToolTest, FindsHeadEntryAndTailInEveryWrapping) {
  struct Case {
    std::string archive;
    std::vector<std::string> command;  // run in the files folder, members in m/
    bool listOnInput = false;          // the member list on standard input (cpio)
    bool toOutput = false;             // the archive on standard output
  };
  const std::vector<Case> cases = {
      {"a.tar", {"tar", "-cf", "a.tar", "-C", "m", "."}},
      {"a.tar.gz", {"tar", "-czf", "a.tar.gz", "-C", "m", "."}},
      {"a.tbz2", {"tar", "-cjf", "a.tbz2", "-C", "m", "."}},
      {"a.tar.xz", {"tar", "-cJf", "a.tar.xz", "-C", "m", "."}},
      {"a.tar.zst", {"tar", "--zstd", "-cf", "a.tar.zst", "-C", "m", "."}},
      {"a.7z", {"7z", "a", "-bd", "-bso0", "a.7z", "./m/*"}},
      {"a-bzip2.zip", {"7z", "a", "-bd", "-bso0", "-tzip", "-mm=BZip2", "a-bzip2.zip", "./m/*"}},
      {"a-lzma.zip", {"7z", "a", "-bd", "-bso0", "-tzip", "-mm=LZMA", "a-lzma.zip", "./m/*"}},
      {"a.cpio", {"cpio", "--quiet", "-o", "-H", "newc"}, true, true},
      {"a.iso", {"genisoimage", "-quiet", "-r", "-o", "a.iso", "m"}},
      {"a.ar", {"ar", "rc", "a.ar", "m/head.com", "m/tail.com", "m/entry.com", "m/clean.com"}},
      {"a.cab", {"gcab", "-c", "-n", "-z", "a.cab", "m/head.com", "m/tail.com", "m/entry.com", "m/clean.com"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive);
    ScanFixture local;
    const fs::path folder = local.FilesFolder();
    WriteMembers(folder / "m");
    std::string list;
    if (c.listOnInput) {
      list = (folder / "list").string();
      std::ofstream(list) << "m/head.com\nm/tail.com\nm/entry.com\nm/clean.com\n";
    }
    if (!HaveTool(c.command[0])) continue;
    ASSERT_TRUE(RunTool(folder.string(), c.command, c.toOutput ? (folder / c.archive).string() : "", list));
    FileScanner scanner(local.context);
    const std::string path = (folder / c.archive).string();
    ASSERT_TRUE(scanner.ClassifyExtension(path));
    scanner.ScanFile(path);
    const std::vector<ReportLine> lines = local.Lines();
    EXPECT_EQ(FoundNames(lines), (std::vector<std::string>{"entry.com", "head.com", "tail.com"})) << ::testing::PrintToString(lines);
    EXPECT_EQ(NotScanned(lines), std::vector<ReportLine>{});
    EXPECT_EQ(local.context.counters.ArchivesOpened, 1u);
    EXPECT_EQ(local.context.counters.InfectedFound, 3u);
    EXPECT_TRUE(local.TempFiles().empty());
  }
}

// Single compressed files declare no size: the member is copied out and
// scanned as the file it names.
TEST_F(ContainerToolTest, FindsTheProgramInASingleCompressedFile) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> tools = {
      {".gz", {"gzip", "-q", "tail.com"}},   {".bz2", {"bzip2", "-q", "tail.com"}},
      {".xz", {"xz", "-q", "tail.com"}},     {".zst", {"zstd", "-q", "--rm", "tail.com"}},
      {".lz4", {"lz4", "-q", "--rm", "tail.com", "tail.com.lz4"}},
  };
  for (const auto& [suffix, command] : tools) {
    SCOPED_TRACE(command[0]);
    ScanFixture local;
    WriteBytes(local.FilesFolder() / "tail.com", Concat({Filler(100000), EicarBytes()}));
    if (!HaveTool(command[0])) continue;
    ASSERT_TRUE(RunTool(local.FilesFolder().string(), command));
    const std::string path = local.FilePath("tail.com" + suffix);
    FileScanner scanner(local.context);
    ASSERT_TRUE(scanner.ClassifyExtension(path));
    scanner.ScanFile(path);
    EXPECT_EQ(local.Lines(), (std::vector<ReportLine>{{path + "-->tail.com", kEicarName, 0x00010001},
                                                      {path, "", 0x00040001}}));
    EXPECT_TRUE(local.TempFiles().empty());
  }
}

// A .deb is an ar archive holding compressed tars: the program is two
// archives deep, and its name says so.
TEST_F(ContainerToolTest, FindsTheProgramInsideADebianPackage) {
  const fs::path root = fixture.FilesFolder() / "pkg";
  WriteBytes(root / "usr/bin/tail.com", Concat({Filler(100000), EicarBytes()}));
  fs::create_directories(root / "DEBIAN");
  std::ofstream(root / "DEBIAN/control") << "Package: sample\nVersion: 1.0\nArchitecture: all\n"
                                            "Maintainer: Test <test@example.org>\nDescription: sample\n";
  Make({"dpkg-deb", "--root-owner-group", "-Zxz", "--build", "pkg", "sample.deb"});
  const std::vector<ReportLine> lines = Scan("sample.deb");
  const std::string deb = fixture.FilePath("sample.deb");
  EXPECT_EQ(lines, (std::vector<ReportLine>{{deb + "-->data.tar.xz", "", 0x00040001},
                                            {"./usr/bin/tail.com", kEicarName, 0x00020001},
                                            {deb, "", 0x00040001}}));
  EXPECT_EQ(fixture.context.counters.ArchivesOpened, 3u);  // the ar, the control and the data tars
}

// Names and member types that must neither escape nor be mistaken: a
// member named "../", links (no bytes of their own), a sparse member, an
// empty archive. Made with Python's tarfile, which writes what tar refuses.
TEST_F(ContainerToolTest, OddMembersAreScannedAsWhatTheyAre) {
  if (!HaveTool("python3")) GTEST_SKIP() << "python3 is not installed";
  const std::string eicar(reinterpret_cast<const char*>(EicarBytes().data()), EicarBytes().size());
  std::ofstream(fixture.FilesFolder() / "make.py")
      << "import io, tarfile\n"
         "eicar = open('eicar.bin', 'rb').read()\n"
         "with tarfile.open('odd.tar', 'w', format=tarfile.GNU_FORMAT) as t:\n"
         "    for name, kind in (('../up.com', tarfile.REGTYPE), ('link.com', tarfile.SYMTYPE),\n"
         "                       ('hard.com', tarfile.LNKTYPE)):\n"
         "        info = tarfile.TarInfo(name); info.type = kind\n"
         "        if kind == tarfile.REGTYPE:\n"
         "            info.size = len(eicar); t.addfile(info, io.BytesIO(eicar))\n"
         "        else:\n"
         "            info.linkname = '../up.com'; t.addfile(info)\n"
         "with tarfile.open('empty.tar', 'w') as t: pass\n";
  WriteBytes(fixture.FilesFolder() / "eicar.bin", EicarBytes());
  Make({"python3", "make.py"});
  // A sparse member: GNU tar stores only its data, the holes as a map.
  WriteBytes(fixture.FilesFolder() / "s/sparse.com", {});
  {
    std::fstream sparse(fixture.FilesFolder() / "s/sparse.com", std::ios::in | std::ios::out | std::ios::binary);
    sparse.seekp(1 << 20);
    sparse.write(eicar.data(), static_cast<std::streamsize>(eicar.size()));
  }
  Make({"tar", "--sparse", "-cf", "sparse.tar", "-C", "s", "sparse.com"});

  const std::string odd = fixture.FilePath("odd.tar");
  EXPECT_EQ(Scan("odd.tar"), (std::vector<ReportLine>{{odd, "", 0x00040001}, {"../up.com", kEicarName, 0x00020001}}));
  EXPECT_FALSE(fs::exists(fixture.FilesFolder().parent_path() / "up.com"));
  ScanFixture other;
  fs::copy_file(fixture.FilePath("sparse.tar"), other.FilePath("sparse.tar"));
  fs::copy_file(fixture.FilePath("empty.tar"), other.FilePath("empty.tar"));
  FileScanner scanner(other.context);
  for (const char* name : {"sparse.tar", "empty.tar"}) {
    ASSERT_TRUE(scanner.ClassifyExtension(other.FilePath(name)));
    scanner.ScanFile(other.FilePath(name));
  }
  const std::string sparse = other.FilePath("sparse.tar");
  EXPECT_EQ(other.Lines(), (std::vector<ReportLine>{{sparse, "", 0x00040001}, {"sparse.com", kEicarName, 0x00020001}}));
  EXPECT_EQ(other.context.counters.ArchivesOpened, 2u);
}

TEST_F(ContainerToolTest, ATruncatedArchiveIsNamedAsDamaged) {
  WriteMembers(fixture.FilesFolder() / "m");
  fs::remove(fixture.FilesFolder() / "m/head.com");
  fs::remove(fixture.FilesFolder() / "m/tail.com");
  fs::remove(fixture.FilesFolder() / "m/entry.com");
  WriteBytes(fixture.FilesFolder() / "m/more.com", Filler(300000));
  Make({"tar", "-czf", "cut.tar.gz", "-C", "m", "."});
  const fs::path path = fixture.FilePath("cut.tar.gz");
  fs::resize_file(path, fs::file_size(path) / 2);
  const std::vector<ReportLine> said = NotScanned(Scan("cut.tar.gz"));
  ASSERT_EQ(said.size(), 1u) << ::testing::PrintToString(fixture.Lines());
  EXPECT_NE(said[0].Detail.find("damaged"), std::string::npos) << said[0].Detail;
  EXPECT_EQ(fixture.context.counters.InfectedFound, 0u);
}

// A member that declares ten gigabytes of zeros in a compressed tar: it is
// cut at the member limit, and the way past its rest ends at the file's
// budget, not after minutes of decoding.
TEST_F(ContainerToolTest, ATenGigabyteMemberStopsAtTheLimits) {
  if (!HaveTool("python3") || !HaveTool("zstd")) GTEST_SKIP() << "python3 or zstd is not installed";
  std::ofstream(fixture.FilesFolder() / "bomb.py")
      << "import tarfile, sys\n"
         "info = tarfile.TarInfo('zeros.com'); info.size = 10 * 2**30\n"
         "out = sys.stdout.buffer\n"
         "out.write(info.tobuf(tarfile.GNU_FORMAT))\n"
         "block = bytes(1 << 20)\n"
         "for _ in range(64): out.write(block)\n";
  Make({"python3", "bomb.py"}, fixture.FilePath("bomb.tar"));
  Make({"zstd", "-q", "bomb.tar"});
  const ArchiveLimits limits{.MemberLimit = 4 << 20, .FileBudget = 16 << 20};
  const std::string path = fixture.FilePath("bomb.tar.zst");
  EXPECT_EQ(NotScanned(Scan("bomb.tar.zst", limits)),
            (std::vector<ReportLine>{
                {path + "-->zeros.com", "scanned only in part: it decodes to more than the limit of one member (4 MiB)",
                 ReportFlags::rfNotScanned | ReportFlags::EngineColumn},
                {path, "scan ended here: the work one file may cost was spent; the rest of the file was not scanned",
                 ReportFlags::rfNotScanned | ReportFlags::EngineColumn}}));
}

// With "scan all files", a container is known by its first bytes whatever
// its name; without it, a name the filter does not know is not scanned.
TEST_F(ContainerToolTest, AllFilesKnowsAContainerByItsContent) {
  WriteMembers(fixture.FilesFolder() / "m");
  Make({"tar", "-czf", "download.dat", "-C", "m", "head.com"});
  FileScanner scanner(fixture.context);
  EXPECT_FALSE(scanner.ClassifyExtension("download.dat"));
  fixture.context.options.AllFiles = true;
  const std::vector<ReportLine> lines = Scan("download.dat");
  EXPECT_EQ(FoundNames(lines), std::vector<std::string>{"head.com"});
  EXPECT_EQ(fixture.context.counters.ArchivesOpened, 1u);
}

}  // namespace
}  // namespace kv::test
