// kvscan end to end with imported signatures: small ClamAV databases written
// for Debian's sample files (clamav-testfiles), imported into a program
// folder of the test's own, and clamscan over the same database as the
// oracle of which files match.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>

#include "tests/driver/fixtures/scan_fixtures.h"
#include "tests/imported_scan/imported_fixtures.h"
#include "tests/kvsigimport/clamav_fixture.h"
#include "tests/kvscan/kvscan_process.h"
#include "tests/zip/writer/zip_writer.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using test::DigestOf;
using test::HexOf;
using Lines = std::vector<std::string>;
using Paths = std::set<std::string>;

// A small database in the form a user's /var/lib/clamav holds it, and the
// same signatures for the imported set.
struct SmallDatabase {
  struct Hash {
    DigestType type;
    std::string bytes;  // what is hashed
    std::string name;
  };
  struct Body {
    std::string clamLine;  // "name:target:offset:hex"
    std::string name;
  };
  std::vector<Hash> files = {};     // .hdb (MD5) and .hsb (SHA-256)
  std::vector<Hash> sections = {};  // .mdb
  std::vector<Body> bodies = {};    // .ndb
  std::vector<std::string> allowed = {};  // .fp (MD5)

  test::ClamDatabaseText Text() const {
    test::ClamDatabaseText text;
    for (const Hash& hash : files) {
      (hash.type == DigestType::Md5 ? text.hdb : text.hsb) +=
          HexOf(DigestOf(hash.type, hash.bytes)) + ":" + std::to_string(hash.bytes.size()) + ":" + hash.name + "\n";
    }
    for (const Hash& hash : sections) {
      text.mdb += std::to_string(hash.bytes.size()) + ":" + HexOf(DigestOf(DigestType::Md5, hash.bytes)) + ":" +
                  hash.name + "\n";
    }
    for (const Body& body : bodies) text.ndb += body.clamLine + "\n";
    for (const std::string& bytes : allowed) {
      text.fp += HexOf(DigestOf(DigestType::Md5, bytes)) + ":" + std::to_string(bytes.size()) + ":Allowed\n";
    }
    return text;
  }
};

// `bytes` compared at `offset` from `anchor`, as an .ndb line.
SmallDatabase::Body BodyOf(const std::string& name, bool portableExecutable, const std::string& where,
                           const std::string& bytes) {
  return {name + ":" + (portableExecutable ? "1" : "0") + ":" + where + ":" + HexOf(bytes), name};
}

class ImportedKvscan : public ::testing::Test {
 protected:
  void SetUp() override {
    samples_ = test::ClamTestFilesFolder();
    if (samples_.empty()) GTEST_SKIP() << "clamav-testfiles is not installed";
    clamExe_ = test::ReadFile(samples_ + "clam.exe");
    const std::optional<test::PeLayout> layout = test::ReadPeLayout(clamExe_);
    ASSERT_TRUE(layout);
    ASSERT_FALSE(layout->sections.empty());
    layout_ = *layout;
    const std::string built = test::BuiltProgramFolder();
    for (const char* name : {"Matrix.DLL", "Virus.seq", "tbl02.dir", "tbl02", "tbl02.nam", "virus.lst", "langua.ge"}) {
      fs::copy_file(built + name, program_ / name);
    }
  }

  std::string Section(std::size_t index) const {
    const test::PeSection& section = layout_.sections.at(index);
    return clamExe_.substr(section.rawOffset, section.rawSize);
  }
  std::string EntryBytes(std::size_t count) const { return clamExe_.substr(layout_.entryPoint, count); }

  // Writes `database` as ClamAV's files and imports them with the built
  // kvsig into the program folder, as a user would.
  void Import(const SmallDatabase& database) {
    fs::remove_all(databaseFolder_);
    test::WriteClamDatabase(databaseFolder_, database.Text());
    const test::ProgramResult imported = test::RunProgram(
        {std::string(KV_TOOLS_DIR) + "/kvsig", "import", "--from", databaseFolder_, "-o", program_.Folder()},
        home_.Folder());
    ASSERT_EQ(imported.exitCode, 0) << imported.out << imported.err;
  }

  test::KvscanResult Kvscan(Lines args) {
    args.insert(args.begin(), {"--language", "2", "-j", "1", "-f", program_.Folder()});
    return test::RunKvscan(args, home_.Path().string());
  }

  // The files kvscan's report names as infected, members by their archive.
  static Paths Infected(const test::KvscanResult& result) {
    static const std::string kArchive = " contains infected files";
    Paths paths;
    for (const std::string& line : result.Lines()) {
      if (!line.starts_with("/")) continue;  // a member's line
      if (line.ends_with(kArchive)) paths.insert(line.substr(0, line.size() - kArchive.size()));
      const std::size_t at = line.find(" infected by ");
      if (at != std::string::npos) paths.insert(line.substr(0, at));
    }
    return paths;
  }

  std::string samples_;
  std::string clamExe_;
  test::PeLayout layout_;
  test::ScratchFolder program_{"kvprogram"};
  test::ScratchFolder home_;
  test::ScratchFolder tree_;
  std::string databaseFolder_ = home_.Folder() + "clamav";
};

TEST_F(ImportedKvscan, FindsClamExeAndClamZipByEachKindOfSignature) {
  struct Case {
    const char* name;  // of the one signature, after its kind
    SmallDatabase database;
  };
  const std::vector<Case> cases = {
      {"Test.Clam.Md5", {.files = {{DigestType::Md5, clamExe_, "Test.Clam.Md5"}}}},
      {"Test.Clam.Sha256", {.files = {{DigestType::Sha256, clamExe_, "Test.Clam.Sha256"}}}},
      {"Test.Clam.Section", {.sections = {{DigestType::Md5, Section(0), "Test.Clam.Section"}}}},
      {"Test.Clam.Entry", {.bodies = {BodyOf("Test.Clam.Entry", true, "EP+0", EntryBytes(16))}}},
  };
  const std::string exe = tree_.Write("clam.exe", clamExe_);
  const std::string zip = tree_.Write("clam.zip", test::ReadFile(samples_ + "clam.zip"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Import(c.database);
    const test::KvscanResult result = Kvscan({tree_.Folder()});
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    const Lines lines = result.Lines();
    for (const std::string& expected : {exe + " infected by " + c.name, zip + " contains infected files",
                                        std::string("clam.exe infected by ") + c.name}) {
      EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected << "\n" << result.out;
    }
  }
}

// freshclam leaves the databases packed: a .cvd (tar.gz) or a .cld (tar)
// holding the same lines must give the same finding as the loose files.
TEST_F(ImportedKvscan, TheSameDatabaseInAContainerFindsTheSame) {
  const SmallDatabase database{.files = {{DigestType::Md5, clamExe_, "Test.Clam.Md5"}},
                               .sections = {{DigestType::Md5, Section(0), "Test.Clam.Section"}},
                               .bodies = {BodyOf("Test.Clam.Entry", true, "EP+0", EntryBytes(16))}};
  const test::ClamDatabaseText text = database.Text();
  const std::vector<clamav::testing::Member> members = {
      {"test.hdb", text.hdb}, {"test.mdb", text.mdb}, {"test.ndb", text.ndb}};
  const std::string exe = tree_.Write("clam.exe", clamExe_);
  for (const bool compressed : {true, false}) {
    SCOPED_TRACE(compressed ? "cvd" : "cld");
    fs::remove_all(databaseFolder_);
    fs::create_directories(databaseFolder_);
    const std::string container = databaseFolder_ + (compressed ? "/daily.cvd" : "/daily.cld");
    test::WriteFile(container, clamav::testing::Container({.members = members, .compressed = compressed}));
    const test::ProgramResult imported = test::RunProgram(
        {std::string(KV_TOOLS_DIR) + "/kvsig", "import", "--from", container, "-o", program_.Folder()},
        home_.Folder());
    ASSERT_EQ(imported.exitCode, 0) << imported.out << imported.err;
    const test::KvscanResult result = Kvscan({tree_.Folder()});
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    const Lines lines = result.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), exe + " infected by Test.Clam.Md5"), lines.end()) << result.out;
    const test::KvscanResult version = Kvscan({"--version"});
    EXPECT_NE(version.out.find("  file hashes: 1, section hashes: 1, body signatures: 1, allowed hashes: 0"),
              std::string::npos)
        << version.out;
  }
}

TEST_F(ImportedKvscan, TheAllowListSuppressesAFinding) {
  Import({.files = {{DigestType::Md5, clamExe_, "Test.Clam.Md5"}}, .allowed = {clamExe_}});
  tree_.Write("clam.exe", clamExe_);
  const test::KvscanResult result = Kvscan({tree_.Folder()});
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  EXPECT_EQ(Infected(result), Paths{});
}

TEST_F(ImportedKvscan, AnElfProgramIsScannedOnlyWithAllFiles) {
  const std::string elf = std::string("\x7f" "ELF\x02\x01\x01", 7) + std::string(200, '\x01');
  Import({.files = {{DigestType::Md5, elf, "Test.Elf"}}});
  const std::string path = tree_.Write("bin/tool", elf);
  const test::KvscanResult without = Kvscan({tree_.Folder()});
  EXPECT_EQ(without.exitCode, 0) << without.out << without.err;
  const test::KvscanResult with = Kvscan({"--all-files", tree_.Folder()});
  EXPECT_EQ(with.exitCode, 1) << with.out << with.err;
  EXPECT_EQ(Infected(with), Paths{path});
}

TEST_F(ImportedKvscan, ADamagedSetIsSaidOnceAndTheShippedSignaturesWork) {
  test::WriteFile(program_ / "imported.kvi", std::string(4096, 'x'));
  const std::string eicar = tree_.Write("eicar.com", test::EicarText());
  const test::KvscanResult result = Kvscan({tree_.Folder(), eicar});
  EXPECT_EQ(result.exitCode, 1) << result.err;
  EXPECT_EQ(Infected(result), Paths{eicar});
  const std::string said = "kvscan: " + (program_ / "imported.kvi") + ": imported signatures not used";
  EXPECT_EQ(result.err.find(said), 0u) << result.err;
  EXPECT_EQ(result.err.find(said, 1), std::string::npos) << result.err;
}

TEST_F(ImportedKvscan, TheVersionTellsTheSignaturesInUse) {
  test::KvscanResult result = Kvscan({"--version"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_NE(result.out.find("Shipped signatures: 4 (" + program_.Folder() + ")"), std::string::npos) << result.out;
  Import({.files = {{DigestType::Md5, clamExe_, "Test.Clam.Md5"}, {DigestType::Sha256, clamExe_, "Test.Sha"}},
          .sections = {{DigestType::Md5, Section(0), "Test.Clam.Section"}}});
  result = Kvscan({"--version"});
  EXPECT_NE(result.out.find("Imported signatures: 3 (" + (program_ / "imported.kvi") + ", imported "),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("  file hashes: 2, section hashes: 1, body signatures: 0, allowed hashes: 0"),
            std::string::npos)
      << result.out;
}

// clamscan reads the very database the set was imported from; both must
// name the same files of a tree of near misses: clam.exe changed after its
// section, inside its entry bytes, or grown, and random files of which some
// are listed by hash, by head or by tail; an archive listed by its own hash
// and one by its member's.
TEST_F(ImportedKvscan, ClamscanAndKvscanAgreeOnWhichFilesMatch) {
  if (!test::OnPath("clamscan")) GTEST_SKIP() << "clamscan is not installed";
  std::mt19937 random(20261218);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<std::size_t> size(40, 3000);
  const auto randomFile = [&] {
    std::string bytes(size(random), '\0');
    for (char& c : bytes) c = static_cast<char>(byte(random));
    bytes[0] = 'R';  // never "MZ"
    return bytes;
  };
  SmallDatabase database;
  database.sections.push_back({DigestType::Md5, Section(0), "Test.Clam.Section"});
  database.bodies.push_back(
      BodyOf("Test.Clam.Entry", true, "EP+0", EntryBytes(16)));
  database.files.push_back({DigestType::Md5, clamExe_, "Test.Clam.Md5"});

  std::string changedAfterEntry = clamExe_;
  changedAfterEntry[layout_.entryPoint + 0x40] ^= 0x5A;
  std::string changedAtEntry = clamExe_;
  changedAtEntry[layout_.entryPoint + 4] ^= 0x5A;
  tree_.Write("pe/exact.exe", clamExe_);
  tree_.Write("pe/grown.exe", clamExe_ + std::string(16, '\0'));
  tree_.Write("pe/after-entry.exe", changedAfterEntry);
  tree_.Write("pe/at-entry.exe", changedAtEntry);
  for (int i = 0; i < 30; ++i) {
    const std::string bytes = randomFile();
    const std::string name = "random/r" + std::to_string(i) + ".bin";
    tree_.Write(name, bytes);
    switch (i % 6) {
      case 0: database.files.push_back({DigestType::Md5, bytes, "Test.Md5." + std::to_string(i)}); break;
      case 1: database.files.push_back({DigestType::Sha256, bytes, "Test.Sha." + std::to_string(i)}); break;
      case 2:
        database.bodies.push_back(BodyOf("Test.Head." + std::to_string(i), false, "5", bytes.substr(5, 12)));
        break;
      case 3:
        database.bodies.push_back(
            BodyOf("Test.Tail." + std::to_string(i), false, "EOF-10", bytes.substr(bytes.size() - 10, 10)));
        break;
      case 4:  // listed under another size: no match
        database.files.push_back(
            {DigestType::Md5, bytes + "!", "Test.Other." + std::to_string(i)});
        break;
      default: break;
    }
  }
  // Archives: one known by its own hash, one by its member's.
  const test::Bytes listedArchive = test::ZipWriter().AddDeflated("a.bin", test::ToBytes(randomFile())).Build();
  const std::string listedMember = randomFile();
  const test::Bytes holdingArchive = test::ZipWriter().AddDeflated("b.bin", test::ToBytes(listedMember)).Build();
  tree_.Write("zip/listed.zip", std::span<const std::uint8_t>(listedArchive));
  tree_.Write("zip/holding.zip", std::span<const std::uint8_t>(holdingArchive));
  database.files.push_back({DigestType::Md5, std::string(listedArchive.begin(), listedArchive.end()), "Test.Zip"});
  database.files.push_back({DigestType::Sha256, listedMember, "Test.Member"});
  Import(database);

  const test::ProgramResult clamscan = test::RunProgram(
      {"clamscan", "--no-summary", "--infected", "--recursive", "-d", databaseFolder_, tree_.Path().string()},
      home_.Folder());
  ASSERT_LE(clamscan.exitCode, 1) << clamscan.err;
  Paths clamFound;
  std::istringstream lines(clamscan.out);
  for (std::string line; std::getline(lines, line);) {
    if (!line.ends_with(".UNOFFICIAL FOUND")) continue;
    clamFound.insert(line.substr(0, line.rfind(": ")));
  }
  const test::KvscanResult kvscan = Kvscan({"--all-files", tree_.Folder()});
  EXPECT_EQ(kvscan.exitCode, 1) << kvscan.err;
  EXPECT_EQ(Infected(kvscan), clamFound) << clamscan.out << "\n" << kvscan.out;
  // The tree holds matches of every kind, and near misses.
  EXPECT_EQ(clamFound.size(), 3u + 4u * 5u + 2u) << clamscan.out;
}


// The same harmless program in every wrapping of Debian's sample files,
// scanned one file at a time with "scan all files" and a signature of our
// own for clam.exe (its MD5). Each file is found, or named as not scanned
// and why, or (for what is no container: packed programs, documents, mail)
// scanned as the file it is with nothing found. The table is the test.
TEST_F(ImportedKvscan, EachSampleFileIsFoundOrNamedAsTheTableSays) {
  Import({.files = {{DigestType::Md5, clamExe_, "Test.Clam.Md5"}}});
  const std::vector<std::pair<std::string, std::string>> expected = {
#include "tests/imported_scan/sample_files_table.inc"
  };
  std::vector<std::string> names;
  for (const auto& item : fs::directory_iterator(samples_)) names.push_back(item.path().filename());
  std::sort(names.begin(), names.end());
  std::vector<std::pair<std::string, std::string>> actual;
  for (const std::string& name : names) {
    test::ScratchFolder folder;
    fs::copy_file(samples_ + name, folder / name);
    const test::KvscanResult result = Kvscan({"--all-files", folder.Folder()});
    // Exit status 2: nothing was found, and something was not scanned.
    std::string outcome = result.exitCode == 1   ? "found"
                          : result.exitCode == 0 ? "nothing found"
                          : result.exitCode == 2 ? "nothing found"
                                                 : "exit status " + std::to_string(result.exitCode);
    // What was not scanned, in kvscan's words on standard error, without
    // the reader's particulars.
    std::istringstream errors(result.err);
    for (std::string line; std::getline(errors, line);) {
      const std::size_t at = line.find(": not scanned");
      if (at == std::string::npos) continue;
      std::string reason = line.substr(at + 2);
      if (const std::size_t particulars = reason.find(" ("); particulars != std::string::npos) reason.resize(particulars);
      outcome += "; " + reason;
    }
    actual.emplace_back(name, outcome);
  }
  EXPECT_EQ(actual, expected);
  for (std::size_t i = 0; i < actual.size(); ++i) {
    const bool same = i < expected.size() && actual[i] == expected[i];
    EXPECT_TRUE(same) << "{\"" << actual[i].first << "\", \"" << actual[i].second << "\"},";
  }
}

}  // namespace
}  // namespace kv
