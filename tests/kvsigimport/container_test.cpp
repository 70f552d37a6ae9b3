// Importing containers and loose database files: what is read and counted,
// the checks of a container, and that a failed import changes nothing.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <sstream>

#include "tests/kvsigimport/clamav_fixture.h"
#include "tests/support/files/scratch_folder.h"
#include "imported/set/imported_set.h"
#include "tools/kvsig/clamav/clamav_import.h"
#include "tools/kvsig/clamav/import_error.h"

// environ is declared for posix_spawn, which passes this process's environment to sigtool.
extern char** environ;

namespace kv::clamav::testing {
namespace {

using kv::test::ScratchFolder;

// A 32-digit MD5 field shared by the hash lines below.
const std::string kMd5 = "44d88612fea8a8f36de82e1278abb02f";
// Two hash:size:name lines. The second swaps the first two digits for "aa" and ends in CRLF, and
// both are expected to import.
const std::string kHdb = kMd5 + ":68:Eicar-Hash\n" + "aa" + kMd5.substr(2) + ":70:Other-Hash\r\n";
// mdb lines put the section size before the hash.
const std::string kMdb = "4096:" + kMd5 + ":Section-Hash\n";
// The first body has offset 0 and a {2-4} gap and is imported. The second has offset '*' and is
// counted as an AnyOffset skip.
const std::string kNdb = "Body.Sig:0:0:58354f2150{2-4}41\nAnywhere.Sig:0:*:58354f21\n";
// Both logical lines are counted but skipped as KindNotImported.
const std::string kLdb = "Logical.Sig;Target:0;0;41424344\nLogical.Two;Target:0;0;45464748\n";

// COPYING is not a database, yet InfoFor still lists it in .info like every other member.
std::vector<Member> DailyMembers() {
  return {{"daily.hdb", kHdb}, {"daily.mdb", kMdb}, {"daily.ndb", kNdb}, {"daily.ldb", kLdb}, {"COPYING", "terms\n"}};
}

class ImportTest : public ::testing::Test {
 protected:
  // out_ is later joined directly with "imported.kvi", so it is expected to end in a separator.
  ImportTest() : out_(scratch_.MakeFolder("out")) {}

  // Sources go under db/, which is the folder the folder-import tests pass. The full path is
  // returned.
  std::string Write(const std::string& name, const std::string& bytes) { return scratch_.Write("db/" + name, bytes); }
  // A fixed importTime makes the recorded time checkable. stop may be null for an import that is
  // never interrupted.
  ImportCounts Import(std::vector<std::string> sources, const std::atomic<bool>* stop = nullptr) {
    ImportRequest request;
    request.sources = std::move(sources);
    request.outputFolder = out_;
    request.importTime = 1797555600;
    request.stop = stop;
    return ImportClamavDatabases(request);
  }
  // Only ImportError is caught, so ImportInterrupted still propagates. "no failure" marks an
  // import that succeeded.
  std::string ImportFailure(std::vector<std::string> sources) {
    try {
      Import(std::move(sources));
    } catch (const ImportError& error) {
      return error.what();
    }
    return "no failure";
  }
  // Names are sorted so the result does not depend on directory order. Each name is followed by a
  // space: "imported.kvi " means that file alone, and "" means an empty folder.
  static std::string Listing(const std::string& folder) {
    std::string names;
    std::vector<std::string> sorted;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) sorted.push_back(entry.path().filename());
    std::sort(sorted.begin(), sorted.end());
    for (const std::string& name : sorted) names += name + " ";
    return names;
  }

  ScratchFolder scratch_{"kvsigimport"};
  std::string out_;
};

// A made-up name "x.<ext>" lets the extension be mapped to its kind the same way a real file's is.
std::uint64_t Skipped(const ImportCounts& counts, std::string_view extension, SkipReason reason) {
  return counts.Of(KindOfFile("x." + std::string(extension))->number).skipped[static_cast<std::size_t>(reason)];
}
const KindCounts& Of(const ImportCounts& counts, std::string_view extension) {
  return counts.Of(KindOfFile("x." + std::string(extension))->number);
}

// The two container kinds must give the same counts. The header line's ":62:3:90" fields appear in
// the printed table as version, signature count and level. The file is removed so the next round
// reads only its own container.
TEST_F(ImportTest, ACvdAndACldAreReadMemberByMember) {
  for (bool compressed : {true, false}) {
    SCOPED_TRACE(compressed ? "cvd" : "cld");
    const std::string path = Write(compressed ? "daily.cvd" : "daily.cld", Container({DailyMembers(), compressed}));
    const ImportCounts counts = Import({path});
    EXPECT_EQ(Of(counts, "hdb").lines, 2u);
    EXPECT_EQ(Of(counts, "hdb").imported, 2u);
    EXPECT_EQ(Of(counts, "mdb").imported, 1u);
    EXPECT_EQ(Of(counts, "ndb").imported, 1u);
    EXPECT_EQ(Skipped(counts, "ndb", SkipReason::AnyOffset), 1u);
    EXPECT_EQ(Of(counts, "ldb").lines, 2u);
    EXPECT_EQ(Skipped(counts, "ldb", SkipReason::KindNotImported), 2u);
    EXPECT_EQ(Of(counts, "info").files, 1u);
    // The output folder ends with the set alone, with no temporary file left behind.
    EXPECT_EQ(Listing(out_), "imported.kvi ");
    std::ostringstream table;
    counts.Print(table);
    EXPECT_NE(table.str().find(path + ": version 62, 3 signatures, level 90"), std::string::npos) << table.str();
    EXPECT_NE(table.str().find("ndb: offset * (anywhere): 1"), std::string::npos) << table.str();
    std::filesystem::remove(path);
  }
}

// Each damaged container must fail with a message starting "<path>: ". The previous set must
// remain untouched, and no other file may appear.
TEST_F(ImportTest, ADamagedContainerFailsNamingItAndChangesNothing) {
  const std::string previous = scratch_.Write("out/imported.kvi", "the previous set");
  std::vector<Member> members = DailyMembers();
  std::string good = Container({members});
  std::vector<Member> changed = members;
  // The first byte changes but the size does not, so only the SHA-256 check can catch it.
  changed[0].bytes[0] = 'b';  // same size, another hash
  std::vector<Member> longer = members;
  longer[0].bytes += "\n";
  std::vector<Member> unlisted = members;
  unlisted.push_back({"daily.hsb", kMd5 + ":68:Unlisted\n"});
  struct Case {
    std::string name;
    std::string bytes;
    std::string problem;
  };
  // Cases with an empty problem check only the path prefix, since every message contains "". The
  // flipped byte lies in the compressed body after the 512-byte header. truncated.cld keeps the
  // header plus 1124 bytes of the tar.
  const Case kCases[] = {
      {"md5.cvd", Container({.members = members, .md5 = std::string(32, '0')}), "MD5 in its header does not match"},
      {"flipped.cvd", good.substr(0, 600) + char(good[600] ^ 1) + good.substr(601), ""},
      {"size.cvd", Container({.members = longer, .info = InfoFor(members, 62)}),
       "daily.hdb has " + std::to_string(kHdb.size() + 1) + " bytes, .info says " + std::to_string(kHdb.size())},
      {"hash.cld", Container({.members = changed, .compressed = false, .info = InfoFor(members, 62)}),
       "daily.hdb does not match its SHA-256 in .info"},
      {"missing.cvd", Container({.members = members, .info = InfoFor(unlisted, 62)}),
       "daily.hsb is listed in .info but missing"},
      {"unlisted.cvd", Container({.members = unlisted, .info = InfoFor(members, 62)}),
       "daily.hsb is not listed in .info"},
      {"noinfo.cvd", Container({.members = members, .withInfo = false}), "no .info member"},
      {"badinfo.cvd", Container({.members = members, .info = std::string("daily.hdb:x:y\n")}),
       "line 1 of the .info member"},
      {"truncated.cvd", good.substr(0, good.size() / 2), ""},
      {"truncated.cld", Container({.members = members, .compressed = false}).substr(0, 512 + 1024 + 100), ""},
      {"short.cvd", good.substr(0, 100), "shorter than its 512-byte header"},
      {"noheader.cvd", "ClamAV-VDX" + good.substr(10), "no ClamAV-VDB header"},
      {"fields.cvd", std::string("ClamAV-VDB:a:b").append(498, ' ') + good.substr(512), "fields instead of 8 or 9"},
      {"notgzip.cvd", good.substr(0, 512) + std::string(4096, 'z'), "not a tar.gz after the header"},
  };
  for (const Case& c : kCases) {
    const std::string path = Write(c.name, c.bytes);
    const std::string failure = ImportFailure({path});
    // rfind(..., 0) == 0 tests that the message starts with the path.
    EXPECT_EQ(failure.rfind(path + ": ", 0), 0u) << c.name << ": " << failure;
    EXPECT_NE(failure.find(c.problem), std::string::npos) << c.name << ": " << failure;
    EXPECT_EQ(scratch_.Read("out/imported.kvi"), "the previous set") << c.name;
    EXPECT_EQ(Listing(out_), "imported.kvi ") << c.name;
    std::filesystem::remove(path);
  }
}

// The cvd has version 61 and the cld version 63. Only the cld counts, and the cvd does not appear
// in the table at all. The two hdb files are the cld's member and local.hdb, giving 2 + 1 = 3
// imported. freshclam.dat and the dot-file are not counted.
TEST_F(ImportTest, AFolderIsReadInNameOrderAndOnlyTheNewerOfCvdAndCldCounts) {
  Write("daily.cvd", Container({.members = DailyMembers(), .version = 61}));
  Write("daily.cld", Container({.members = DailyMembers(), .compressed = false, .version = 63}));
  Write("local.hdb", kMd5 + ":99:Local-Hash\n");
  Write("local.ign2", "Local-Hash\nOther-Hash:" + kMd5 + "\n");
  Write("freshclam.dat", "not a database");
  Write(".hidden.hdb", "not read\n");
  const ImportCounts counts = Import({scratch_ / "db"});
  EXPECT_EQ(Of(counts, "cld").files, 1u);
  EXPECT_EQ(Of(counts, "cvd").files, 0u);
  EXPECT_EQ(Of(counts, "hdb").files, 2u);
  EXPECT_EQ(Of(counts, "hdb").imported, 3u);
  EXPECT_EQ(Of(counts, "ign2").imported, 2u);
  std::ostringstream table;
  counts.Print(table);
  const std::string text = table.str();
  EXPECT_NE(text.find("daily.cld: version 63"), std::string::npos) << text;
  EXPECT_EQ(text.find("daily.cvd"), std::string::npos) << text;
  EXPECT_LT(text.find("daily.cld"), text.find("local.hdb")) << text;
}

// Bad lines are skipped and counted while the import still succeeds. A line with 10000 extra
// fields counts as TooManyFields, and a 30-digit hash as HashLength. A 1 MiB body counts as
// LineTooLong, while the EP+0 body beside it is still imported.
TEST_F(ImportTest, HostileLinesAreCountedSkips) {
  std::string fields = kMd5 + ":68:Name";
  for (int i = 0; i < 10000; ++i) fields += ":0";
  const std::string megabyteHex = "Huge.Sig:0:0:" + std::string(std::size_t{1} << 20, 'a') + "\n";
  Write("hostile.hdb", fields + "\n" + kMd5.substr(2) + ":68:Short\n" + kMd5 + ":68:Good\n");
  Write("hostile.ndb", megabyteHex + "Good.Sig:1:EP+0:4142434445\n");
  const ImportCounts counts = Import({scratch_ / "db"});
  EXPECT_EQ(Skipped(counts, "hdb", SkipReason::TooManyFields), 1u);
  EXPECT_EQ(Skipped(counts, "hdb", SkipReason::HashLength), 1u);
  EXPECT_EQ(Of(counts, "hdb").imported, 1u);
  EXPECT_EQ(Skipped(counts, "ndb", SkipReason::LineTooLong), 1u);
  EXPECT_EQ(Of(counts, "ndb").imported, 1u);
}

// A missing path reports the system error text. A non-database file is refused by its extension.
// An empty folder gives the exact message, and none of these creates imported.kvi.
TEST_F(ImportTest, MissingSourcesAndFoldersWithoutDatabasesFail) {
  EXPECT_NE(ImportFailure({scratch_ / "nowhere"}).find("nowhere: No such file or directory"), std::string::npos);
  EXPECT_NE(ImportFailure({Write("notes.txt", "x")}).find("not a ClamAV database file"), std::string::npos);
  std::filesystem::remove(scratch_ / "db/notes.txt");
  EXPECT_EQ(ImportFailure({scratch_ / "db"}), "no ClamAV database files found");
  EXPECT_EQ(Listing(out_), "");
}

// stop is already set before the import starts. Both a container and a loose file must throw
// ImportInterrupted and leave the old set and no other file.
TEST_F(ImportTest, AStopRequestLeavesThePreviousSetAndNoTemporaryFile) {
  scratch_.Write("out/imported.kvi", "the previous set");
  const std::string path = Write("daily.cvd", Container({DailyMembers()}));
  const std::string loose = Write("local.hdb", kHdb);
  std::atomic<bool> stop = true;
  for (const std::string& source : {path, loose}) {
    EXPECT_THROW(Import({source}, &stop), ImportInterrupted) << source;
    EXPECT_EQ(scratch_.Read("out/imported.kvi"), "the previous set");
    EXPECT_EQ(Listing(out_), "imported.kvi ");
  }
}

// Keeps only DigestLength(type) bytes of what DigestOf returns, the same length DigestHex uses.
std::vector<std::uint8_t> Digest(DigestType type, std::string_view bytes) {
  const auto digest = DigestOf(type, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  return {digest.begin(), digest.begin() + static_cast<std::ptrdiff_t>(DigestLength(type))};
}

// Eicar-Hash appears twice in main.hdb, giving one duplicate. Ignored-Hash is named in main.ign2,
// giving one ignored. The hsb size "*" lets the SHA-256 be found under any size, such as 12345.
// The fp line repeats Other-Hash's "aa" digest with size 70.
TEST_F(ImportTest, TheWrittenSetHoldsWhatWasImportedLessTheIgnoredNames) {
  const std::string eicar = R"(X5O!P%@AP[4\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*)";
  const std::string sha256 = DigestHex(DigestType::Sha256, eicar);
  const std::vector<Member> members = {
      {"main.hdb", kHdb + kMd5 + ":68:Eicar-Hash\n" + kMd5 + ":68:Ignored-Hash\n"},
      {"main.hsb", sha256 + ":*:Eicar-Sha:73\n"},
      {"main.mdb", kMdb},
      {"main.fp", "aa" + kMd5.substr(2) + ":70:Allowed\n"},
      {"main.ndb", kNdb},
      {"main.ign2", "Ignored-Hash\n"},
  };
  const std::string path = Write("main.cvd", Container({members}));
  const ImportCounts counts = Import({path});
  EXPECT_EQ(Of(counts, "hdb").duplicates, 1u);
  EXPECT_EQ(Of(counts, "hdb").ignored, 1u);

  std::error_code error;
  std::string problem;
  const auto set = ImportedSet::Load(out_ + "imported.kvi", error, problem);
  ASSERT_TRUE(set) << error.message() << " " << problem;
  // SignaturesKept must equal what the written set holds, so the import counts and the file agree.
  EXPECT_EQ(set->Counts().fileHashes, 3u);  // Eicar-Hash, Other-Hash, Eicar-Sha
  EXPECT_EQ(set->Counts().sectionHashes, 1u);
  EXPECT_EQ(set->Counts().allowedHashes, 1u);
  EXPECT_EQ(set->Counts().bodies, 1u);
  EXPECT_EQ(counts.SignaturesKept(), set->Counts().Total());
  EXPECT_EQ(set->FindFileHash(DigestType::Md5, 68, Digest(DigestType::Md5, eicar)), "Eicar-Hash");
  EXPECT_EQ(set->FindFileHash(DigestType::Sha256, 12345, Digest(DigestType::Sha256, eicar)), "Eicar-Sha");
  EXPECT_EQ(set->FindSectionHash(DigestType::Md5, 4096, Digest(DigestType::Md5, eicar)), "Section-Hash");
  auto allowed = Digest(DigestType::Md5, eicar);
  // Replacing the first byte with 0xAA mirrors the fp line's "aa" in place of the first two hex
  // digits.
  allowed[0] = 0xAA;
  EXPECT_TRUE(set->IsAllowed(DigestType::Md5, 70, allowed));
  BodyWindows windows;
  windows.fileSize = eicar.size();
  windows.head = {reinterpret_cast<const std::uint8_t*>(eicar.data()), eicar.size()};
  // Only the head window is given, and Body.Sig matches there.
  EXPECT_EQ(set->MatchBodies(windows), "Body.Sig");
  ASSERT_EQ(set->Source().origins.size(), 1u);
  // The origin records the container path and its header version.
  EXPECT_EQ(set->Source().origins[0], path + " (version 62)");
  EXPECT_EQ(set->Source().importTime, 1797555600);
}

// ClamAV's own sigtool computes the header's MD5 over the same bytes: it gets
// past that check and fails only at the digital signature it cannot verify.
TEST_F(ImportTest, SigtoolAcceptsTheHeaderMd5OfTheContainersBuiltHere) {
  // The test is skipped rather than failed when sigtool is not an executable at that path.
  if (::access("/usr/bin/sigtool", X_OK) != 0) GTEST_SKIP() << "sigtool is missing (Debian package clamav)";
  const std::string cvd = Write("daily.cvd", Container({DailyMembers()}));
  const std::string output = scratch_ / "sigtool.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Stdout goes to the file, and stderr is duplicated onto it so that --debug lines are captured
  // too.
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  const char* argv[] = {"/usr/bin/sigtool", "--debug", "--info", cvd.c_str(), nullptr};
  pid_t child = 0;
  // const_cast is needed because posix_spawn takes char* const*.
  ASSERT_EQ(posix_spawn(&child, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  // sigtool's exit status is not examined; only its printed lines are checked.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  const std::string text = kv::test::ReadFile(output);
  EXPECT_NE(text.find("Version: 62"), std::string::npos) << text;
  // The MD5 sigtool prints must equal the digest of everything after the 512-byte header, the same
  // bytes Container hashes.
  EXPECT_NE(text.find("MD5(.tar.gz) = " + DigestHex(DigestType::Md5, kv::test::ReadFile(cvd).substr(512))),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("MD5 verification error"), std::string::npos) << text;
}

}  // namespace
}  // namespace kv::clamav::testing
