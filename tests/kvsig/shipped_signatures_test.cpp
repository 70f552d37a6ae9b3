// The database the build puts in the program folder: compiled from the shipped
// source, and finding each documented harmless sample the way the scanner
// reads it.
#include <gtest/gtest.h>


#include "engine/scan_engine.h"
#include "tests/kvsig/kvsig_test_support.h"

namespace kv::sig::testing {
namespace {

namespace fs = std::filesystem;

// KV_PROGRAM_DIR comes from the build. Every load appends "/" to it.
const fs::path kProgramFolder = KV_PROGRAM_DIR;

// The standard EICAR test file, kept as hex so that no file of ours is itself
// the test file.
std::string EicarTestFile() {
  // The test bytes are rebuilt from hex at run time and handed out as a string for ScanFile.
  Bytes bytes = HexBytes(
      "58354F2150254041505B345C505A58353428505E2937434329377D24"
      "45494341522D5354414E444152442D414E544956495255532D544553542D46494C452124482B482A");
  return std::string(bytes.begin(), bytes.end());
}

// SetUp asserts that both database parts load, so a missing or stale installed file stops each
// test before any scan. The match window is pointed at buffer_, which the macro test fills
// directly.
class ShippedDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(engine_.database.LoadSignatures(kProgramFolder.string() + "/"), LoadResult::Ok);
    ASSERT_TRUE(engine_.database.OpenMacroNameFile(kProgramFolder.string() + "/"));
    // The window keeps a pointer into buffer_, so both must stay members of the same fixture.
    SetMatchWindow(engine_.window, 4000, buffer_.data());
  }

  // The plain-file scan: head window (following the entry point), match.
  std::string ScanFile(const std::string& content) {
    // Every call rewrites the same file, so each scan sees only the content it was given.
    const fs::path path = folder_.Path() / "sample";
    WriteFile(path, content);
    FileHandle file = FileHandle::OpenForReading(path.string());
    // ScanEnd is the whole content size and must be set before ReadFileHead fills the window.
    engine_.window.ScanEnd = static_cast<std::uint32_t>(content.size());
    ReadFileHead(engine_.window, file);
    MatchSignatures(engine_.database, engine_.window, engine_.hits);
    // An empty string means no hit. The callers expect "" for content that must not be named.
    if (engine_.hits.HitCount() == 0) return "";
    engine_.database.DecodeVirusName(engine_.hits);
    return engine_.database.CurrentVirusName();
  }

  ScanEngine engine_;
  std::array<std::uint8_t, 4096> buffer_{};
  ScratchFolder folder_;
};

// The shipped source is rebuilt here and compared byte for byte with each installed file. Any
// change to karvelon.kvsig therefore requires the program folder's database to be rebuilt.
// virus.lst is compared as text.
TEST(ShippedSource, ProgramFolderHoldsItsCompiledDatabase) {
  const fs::path source = fs::path(KV_SOURCE_DIR) / "resources/signatures/karvelon.kvsig";
  DatabaseFiles files = CompileSignatures({{source.string(), ReadFile(source)}});
  auto bytes = [](const fs::path& path) {
    std::string text = ReadFile(path);
    return Bytes(text.begin(), text.end());
  };
  EXPECT_EQ(bytes(kProgramFolder / "Matrix.DLL"), files.matrix);
  EXPECT_EQ(bytes(kProgramFolder / "Virus.seq"), files.sequence);
  EXPECT_EQ(bytes(kProgramFolder / "tbl02.dir"), files.treeDirectory);
  EXPECT_EQ(bytes(kProgramFolder / "tbl02"), files.tree);
  EXPECT_EQ(bytes(kProgramFolder / "tbl02.nam"), files.names);
  EXPECT_EQ(ReadFile(kProgramFolder / "virus.lst"),
            "EICAR test file\nKarvelon test boot sector\nKarvelon test macro\nKarvelon test program\n");
}

TEST_F(ShippedDatabase, FindsTheEicarTestFile) {
  EXPECT_EQ(ScanFile(EicarTestFile()), "EICAR test file");
  // Trailing CRLF bytes do not stop the match.
  EXPECT_EQ(ScanFile(EicarTestFile() + "\r\n"), "EICAR test file");
  // ReadFileHead left the window in the plain-file class, because the content has no executable
  // header.
  EXPECT_EQ(engine_.window.WindowClass, kClassFile);
  // The truncated copy is not named, so the signature reaches at least to byte 67.
  EXPECT_EQ(ScanFile(EicarTestFile().substr(0, 67)), "");
}

TEST_F(ShippedDatabase, FindsTheProgramSampleOnlyWithAnExecutableHeader) {
  const std::string marker = "KARVELON-TEST-PROGRAM";
  // "MZ" plus 62 zero bytes puts the marker at offset 64. The second variant, with a space for the
  // hyphen, is still named, so that byte is not compared exactly.
  EXPECT_EQ(ScanFile("MZ" + std::string(62, '\0') + marker), "Karvelon test program");
  EXPECT_EQ(ScanFile("MZ" + std::string(62, '\0') + "KARVELON-TEST PROGRAM"), "Karvelon test program");
  // The same marker without "MZ" is read under another class, where the program signature is not
  // tried.
  EXPECT_EQ(ScanFile(std::string(64, '\0') + marker), "");  // no header: another class
}

TEST_F(ShippedDatabase, FindsTheBootSectorSample) {
  // ReadFileHead is bypassed: the window is filled by hand with a 512-byte sector in the sector
  // class, with the marker at offset 62.
  Bytes sector(512, 0);
  const std::string marker = "KARVELON-TEST-BOOT";
  std::copy(marker.begin(), marker.end(), sector.begin() + 62);
  MatchWindow& w = engine_.window;
  w.Buffer = sector.data();
  w.Count = 512;
  w.WindowClass = kClassSector;
  w.ScanEnd = 512;
  MatchSignatures(engine_.database, w, engine_.hits);
  ASSERT_EQ(engine_.hits.HitCount(), 1u);
  engine_.database.DecodeVirusName(engine_.hits);
  EXPECT_EQ(engine_.database.CurrentVirusName(), "Karvelon test boot sector");
  // The same bytes under the file class give no hit, so the boot signature is bound to its class.
  w.WindowClass = kClassFile;
  MatchSignatures(engine_.database, w, engine_.hits);
  EXPECT_EQ(engine_.hits.HitCount(), 0u);
}

// The macro tree is matched over the raw bytes copied into buffer_, with only Count set. The name
// comes from the name file that SetUp opened.
TEST_F(ShippedDatabase, FindsTheMacroSampleInRawBytes) {
  std::string document = "KARVELON-TEST-MACRO";
  std::copy(document.begin(), document.end(), buffer_.begin());
  engine_.window.Count = static_cast<std::uint32_t>(document.size());
  MatchMacroTree(engine_.database, engine_.window, engine_.hits);
  ASSERT_EQ(engine_.hits.HitCount(), 1u);
  engine_.database.ReadMacroVirusName(engine_.hits);
  EXPECT_EQ(engine_.database.CurrentMacroVirusName(), "Karvelon test macro");
}

}  // namespace
}  // namespace kv::sig::testing
