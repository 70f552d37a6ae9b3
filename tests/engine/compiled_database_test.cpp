// The database as the signature compiler writes it, read by the engine: the
// shipped test signatures find their harmless samples, and a signature line
// for each kind of body token matches what it says.

#include <gtest/gtest.h>


#include "engine/scan_engine.h"
#include "tests/engine/database_builder.h"
#include "tools/kvsig/signature_compiler.h"

namespace kv::test {
namespace {

// Copies the characters without a terminating zero, so a sample is exactly as long as its text.
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Compiles one signature source into a scratch folder and loads it into a ScanEngine. That
// engine's window and hit list are reused by each scan call on the instance.
class CompiledDatabase {
 public:
  // EXPECT, not ASSERT: a failed load is reported but construction goes on, and the scans that
  // follow then report their own mismatches.
  explicit CompiledDatabase(const std::string& source) {
    sig::WriteDatabase(sig::CompileSignatures({{"test.kvsig", source}}), folder.Path());
    EXPECT_EQ(engine.database.LoadSignatures(folder.Folder()), LoadResult::Ok);
    EXPECT_TRUE(engine.database.OpenMacroNameFile(folder.Folder()));
  }

  // Reads `content` as a program file would be read and matched: head, entry
  // list, tail. Returns the name found, or "" for none.
  std::string ScanFileBytes(const Bytes& content) {
    WriteFile(folder.Path() / "sample", content);
    FileHandle file = FileHandle::OpenForReading((folder.Path() / "sample").string());
    // The zeroed 4000-byte buffer is the whole window, so content past 4000 bytes is reachable
    // only through the tail read.
    ExactBuffer buffer(4000);
    SetMatchWindow(engine.window, 4000, buffer.Data());
    engine.window.ScanEnd = static_cast<std::uint32_t>(content.size());
    ReadFileHead(engine.window, file);
    MatchSignatures(engine.database, engine.window, engine.hits);
    // The passes stop at the first one that yields a hit: head signatures, then the entry list,
    // then the tail, which is read only when the head read did not reach the end.
    if (engine.hits.HitCount() == 0) MatchEntryList(engine.database, engine.window, engine.hits);
    if (engine.hits.HitCount() == 0 && !engine.window.EndReached) {
      ReadFileTail(engine.window);
      MatchSignatures(engine.database, engine.window, engine.hits);
    }
    // The window must not keep pointing at the buffer, which is freed when this function returns.
    engine.window.Buffer = nullptr;
    return FoundName();
  }

  // Matches a disk sector of 512 bytes.
  std::string ScanSector(const Bytes& sector) {
    ExactBuffer buffer(sector);
    // The window is reset whole, so no end flag or class from an earlier file scan carries into
    // the sector match.
    engine.window = MatchWindow{};
    engine.window.Buffer = buffer.Data();
    engine.window.Count = buffer.Size();
    engine.window.ScanEnd = 512;
    engine.window.WindowClass = kClassSector;
    std::copy_n(sector.begin(), kHeaderCopySize, engine.window.HeaderCopy.begin());
    MatchSignatures(engine.database, engine.window, engine.hits);
    engine.window.Buffer = nullptr;
    return FoundName();
  }

  // Keeps the rest of the window as the last scan left it and only swaps in the macro bytes; the
  // name comes from the macro name file opened in the constructor.
  std::string ScanMacro(const Bytes& macro) {
    ExactBuffer buffer(macro);
    engine.window.Buffer = buffer.Data();
    engine.window.Count = buffer.Size();
    MatchMacroTree(engine.database, engine.window, engine.hits);
    engine.window.Buffer = nullptr;
    if (engine.hits.HitCount() == 0) return "";
    engine.database.ReadMacroVirusName(engine.hits);
    return engine.database.CurrentMacroVirusName();
  }

 private:
  std::string FoundName() {
    if (engine.hits.HitCount() == 0) return "";
    engine.database.DecodeVirusName(engine.hits);
    return engine.database.CurrentVirusName();
  }

  // Declared before engine, so the folder exists before the engine loads from it and is destroyed
  // only after the engine.
  ScratchFolder folder{"kv-engine"};
  ScanEngine engine;
};

TEST(CompiledDatabase, ShippedSignaturesFindTheirSamples) {
  CompiledDatabase database(ReadFile(KV_SOURCE_DIR "/resources/signatures/karvelon.kvsig"));
  const Bytes eicar =
      Text("X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*");
  EXPECT_EQ(database.ScanFileBytes(eicar), "EICAR test file");
  Bytes eicarLate(6000, ' ');
  // The 68-character string starts at offset 5930, past the 4000-byte head buffer, so only the
  // tail pass can find it.
  std::copy(eicar.begin(), eicar.end(), eicarLate.end() - 70);
  EXPECT_EQ(database.ScanFileBytes(eicarLate), "EICAR test file");
  EXPECT_EQ(database.ScanFileBytes(Text("X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR")), "");

  Bytes program = Text("MZ");
  program.resize(64, 0);
  const Bytes marker = Text("KARVELON-TEST-PROGRAM");
  program.insert(program.end(), marker.begin(), marker.end());
  EXPECT_EQ(database.ScanFileBytes(program), "Karvelon test program");
  program[0] = 'N';  // no executable header: not of the program class
  EXPECT_EQ(database.ScanFileBytes(program), "");

  Bytes sector(512, 0);
  const Bytes boot = Text("KARVELON-TEST-BOOT");
  std::copy(boot.begin(), boot.end(), sector.begin() + 62);
  EXPECT_EQ(database.ScanSector(sector), "Karvelon test boot sector");
  // The same 512 bytes read as a file give no name, because the boot signature applies only to
  // sector windows.
  EXPECT_EQ(database.ScanFileBytes(sector), "");  // a file is not a sector

  EXPECT_EQ(database.ScanMacro(Text("Sub AutoOpen: KARVELON-TEST-MACRO")), "Karvelon test macro");
  EXPECT_EQ(database.ScanMacro(Text("Sub AutoOpen: KARVELON-TEST-MACR")), "");
}

TEST(CompiledDatabase, BodyTokensMatchWhatTheySay) {
  struct Case {
    const char* body;
    Bytes file;
    bool found;
  };
  Bytes cipher = Text("Cxy");  // the pattern from the byte after the input
  cipher.insert(cipher.end(), {0x0D, 0x20, 0xA7, 0x11, 0x22, 0x33, 0x44, 0x11, 0x22, 0x33, 0x44, 0});
  // Cases come in pairs that differ by one byte or one bound, so a token that matches too widely
  // or too narrowly fails one side. For example, A at offset 2 meets $<=3 and $<=2 but not $<=1.
  const Case cases[] = {
      {"program file T = 4D5A90 *2 5?", {0x4D, 0x5A, 0x90, 1, 2, 0x5F, 0}, false},  // an executable
      {"program exe T = 4D5A90 *2 5?", {0x4D, 0x5A, 0x90, 1, 2, 0x5F, 0}, true},
      {"program file T = 41 *2 ?5", Text("Axy5."), true},
      {"program file T = 41 *2 ?5", Text("Axy6."), false},
      {"program file T = 41 {3} 51", Text("AabQ."), true},
      {"program file T = 41 {3} 51", Text("AabcQ"), false},
      {"program file T = 41 $<=3", Text("xxA.."), true},
      {"program file T = 41 $<=2", Text("xxA.."), true},
      {"program file T = 41 $<=1", Text("xxA.."), false},
      {"program file T = 41 ^ 7878", Text("xxA."), true},
      {"program file T = 41 ^ 7879", Text("xxA."), false},
      {"program file T = 41 @program", Text("MMA."), true},
      {"program file T = 41 @program", Text("xMA."), false},
      {"program file T = 43 %cipher", cipher, true},
      {"entry file T = 78 78", Text("xxA."), true},
      {"entry file T = 41", Text("xxA."), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.body << " over " << testing::PrintToString(c.file));
    // Each case gets a fresh database, so the single signature named T is the only one that can
    // match.
    CompiledDatabase database(c.body);
    EXPECT_EQ(database.ScanFileBytes(c.file), c.found ? "T" : "");
  }
}

}  // namespace
}  // namespace kv::test
