// kvsig dump: a compiled database printed back in normalised source form, and
// the databases it refuses to print.
#include <gtest/gtest.h>

#include <functional>

#include "tests/kvsig/kvsig_test_support.h"
#include "tools/kvsig/virus_name.h"

namespace kv::sig::testing {
namespace {

namespace fs = std::filesystem;

// Every kind of token, class combination and list, written loosely.
const std::string kSource = std::string(
    "# a comment line\n"
    "program exe   Two  Words = 4d5a 90 *30 *30 5? ?a  # trailing comment\n"
    "macro Zeta = 41 42 43\n"
    "entry file+sector Entry.A = ^ 4D5A {3} 50 @program\n"
    "program sector+exe x;y = EB {100} ^ $<=512 %decryptor 90 %cipher\n"
    "macro Alpha = 414244\n"
    "program file Long = ") + std::string(2 * 110, 'C') + " *1 ?1\n";

// The same, normalised: one blank between tokens, hex in upper case, tokens
// merged, classes in a fixed order, programs and entries in source order,
// then the macros in byte order.
const std::string kNormalised = std::string(
    "program exe Two Words = 4D5A90 *60 5? ?A\n"
    "entry file+sector Entry.A = ^ 4D5A {3} 50 @program\n"
    "program exe+sector x;y = EB {100} ^ $<=512 %decryptor 90 %cipher\n"
    "program file Long = ") + std::string(2 * 110, 'C') + " *1 ?1\n"
    "macro Zeta = 414243\n"
    "macro Alpha = 414244\n";

TEST(Dump, GivesTheNormalisedSourceAndCompilesToTheSameFiles) {
  ScratchFolder folder;
  WriteDatabase(Compile(kSource), folder.Path());
  const std::string dumped = DumpDatabase(folder.Path());
  EXPECT_EQ(dumped, kNormalised);

  DatabaseFiles again = Compile(dumped);
  DatabaseFiles first = Compile(kSource);
  EXPECT_EQ(again.matrix, first.matrix);
  EXPECT_EQ(again.sequence, first.sequence);
  EXPECT_EQ(again.treeDirectory, first.treeDirectory);
  EXPECT_EQ(again.tree, first.tree);
  EXPECT_EQ(again.names, first.names);
  EXPECT_EQ(again.virusList, first.virusList);
}

TEST(Dump, WritesTheSixFiles) {
  ScratchFolder folder;
  DatabaseFiles files = Compile(kSource);
  WriteDatabase(files, folder.Path() / "new" / "folder");
  const fs::path out = folder.Path() / "new" / "folder";
  EXPECT_EQ(ReadFileBytes(out / "Matrix.DLL"), files.matrix);
  EXPECT_EQ(ReadFileBytes(out / "Virus.seq"), files.sequence);
  EXPECT_EQ(ReadFileBytes(out / "tbl02.dir"), files.treeDirectory);
  EXPECT_EQ(ReadFileBytes(out / "tbl02"), files.tree);
  EXPECT_EQ(ReadFileBytes(out / "tbl02.nam"), files.names);
  Bytes list = ReadFileBytes(out / "virus.lst");
  EXPECT_EQ(std::string(list.begin(), list.end()), "Alpha\nEntry.A\nLong\nTwo Words\nx;y\nZeta\n");
  for (const auto& entry : fs::directory_iterator(out)) {
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
  }
}

TEST(Dump, WriteFailureIsReported) {
  ScratchFolder folder;
  WriteFile(folder.Path() / "file", "x");
  EXPECT_THROW(WriteDatabase(Compile(kSource), folder.Path() / "file"), std::runtime_error);
  fs::create_directory(folder.Path() / "Matrix.DLL");  // a folder where a file should go
  EXPECT_THROW(WriteDatabase(Compile(kSource), folder.Path()), std::runtime_error);
}

// A small database with one program signature and two macro signatures, then
// one fault at a time.
struct Corruption {
  const char* what;
  const char* file;
  std::function<void(Bytes&)> change;
  const char* reason;
};

TEST(Dump, RefusesDatabasesItCannotRead) {
  const char kSmall[] = "program file V = 4D5A *2 ?1\nmacro M = 414243\nmacro N = 414244\n";
  const Corruption kCorruptions[] = {
      {"matrix header cut", "Matrix.DLL", [](Bytes& b) { b.resize(6); }, "shorter than its header"},
      {"image size past the file", "Matrix.DLL", [](Bytes& b) { b[4] = 0xFF; }, "shorter than its image size"},
      {"image size below 8", "Matrix.DLL", [](Bytes& b) { b[4] = 7; b[5] = 0; }, "image size below 8"},
      {"index size below 1028", "Matrix.DLL", [](Bytes& b) { b[6] = 0; b[7] = 4; }, "below 1028"},
      {"index cut", "Virus.seq", [](Bytes& b) { b.resize(1030); }, "shorter than the index size"},
      {"list past the index", "Virus.seq", [](Bytes& b) { b[4 * 0x4D + 2] = 9; }, "runs past the index"},
      {"signature offset 0", "Virus.seq", [](Bytes& b) { b[1028] = 0; b[1029] = 0; }, "outside the image"},
      {"class mask 0", "Virus.seq", [](Bytes& b) { b[1030] = 0; }, "names no class"},
      {"in the wrong list", "Virus.seq",
       [](Bytes& b) { b[4 * 0x4E] = b[4 * 0x4D]; b[4 * 0x4E + 1] = b[4 * 0x4D + 1]; b[4 * 0x4E + 2] = 1; },
       "does not start with its index byte"},
      {"element runs past the image", "Matrix.DLL", [](Bytes& b) { b[9] = 0x50; }, "past the end of the image"},
      {"embedded routine", "Matrix.DLL", [](Bytes& b) { b[14] = 0x11; }, "embedded routine"},
      {"unknown routine", "Matrix.DLL", [](Bytes& b) { b[14] = 0x12; }, "unknown built-in routine"},
      {"no elements", "Matrix.DLL", [](Bytes& b) { b[8] = 0; }, "no elements"},
      {"empty literal run", "Matrix.DLL", [](Bytes& b) { b[9] = 0; }, "literal run of 0 bytes"},
      {"directory cut", "tbl02.dir", [](Bytes& b) { b.resize(100); }, "shorter than 512"},
      {"root past the tree", "tbl02.dir", [](Bytes& b) { b[2 * 0x41] = 200; }, "past the end"},
      {"child past the tree", "tbl02", [](Bytes& b) { b[6] = 200; }, "past the end"},
      {"keys out of order", "tbl02", [](Bytes& b) { b[4] = 0x45; }, "keys out of order"},
      {"name past the file", "tbl02", [](Bytes& b) { b[11] = 90; }, "past the end"},
      {"name with a control character", "tbl02.nam", [](Bytes& b) { b[1] = 7; }, "printable ASCII"},
  };
  for (const Corruption& c : kCorruptions) {
    ScratchFolder folder;
    WriteDatabase(Compile(kSmall), folder.Path());
    ASSERT_NO_THROW(DumpDatabase(folder.Path()));
    Bytes bytes = ReadFileBytes(folder.Path() / c.file);
    c.change(bytes);
    WriteFile(folder.Path() / c.file, bytes);
    try {
      DumpDatabase(folder.Path());
      ADD_FAILURE() << "read: " << c.what;
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << c.what << ": " << error.what();
    }
  }
}

TEST(Dump, MissingFileIsNamed) {
  for (const char* file : {"Matrix.DLL", "Virus.seq", "tbl02.dir", "tbl02", "tbl02.nam"}) {
    ScratchFolder folder;
    WriteDatabase(Compile("program file V = 41\n"), folder.Path());
    fs::remove(folder.Path() / file);
    try {
      DumpDatabase(folder.Path());
      ADD_FAILURE() << file;
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find(std::string("cannot open ") + (folder.Path() / file).string()),
                std::string::npos) << error.what();
    }
  }
}

// What the matcher reads the same way is printed the same way: a nibble flag
// with bit 6 set (a mode check only right after a window search), an end
// distance with further bytes, a window search followed by a byte that would be
// a window search elsewhere but is a run length there, a zero skip, and a name
// whose leading ";" the scanner drops.
// A database of one entry signature with `elements` (the element form), named
// N, as a foreign tool might lay it out, in `folder`.
void WriteForeignDatabase(const Bytes& elements, const ScratchFolder& folder) {
  Bytes image(8, 0);
  image.push_back(static_cast<std::uint8_t>(elements.size()));
  image.insert(image.end(), elements.begin(), elements.end());
  Bytes name = ScrambleName(";N");
  image.push_back(0);
  image.push_back(static_cast<std::uint8_t>(name.size()));
  image.insert(image.end(), name.begin(), name.end());

  Bytes sequence(1028, 0);
  sequence[4 * 256] = 0x04;  // list 256 at offset 1028, one record
  sequence[4 * 256 + 1] = 0x04;
  sequence[4 * 256 + 2] = 1;
  for (std::uint8_t b : {8, 0, 7}) sequence.push_back(b);  // offset 8, classes 7

  Bytes stored = image;
  stored[4] = static_cast<std::uint8_t>(image.size() & 0xFF);
  stored[5] = static_cast<std::uint8_t>(image.size() >> 8);
  stored[6] = static_cast<std::uint8_t>(sequence.size() & 0xFF);
  stored[7] = static_cast<std::uint8_t>(sequence.size() >> 8);
  for (std::size_t i = 28; i + 3 <= stored.size(); ++i) stored[i] = static_cast<std::uint8_t>(image[i] + image[i + 1]);

  WriteDatabase(Compile(""), folder.Path());
  WriteFile(folder.Path() / "Matrix.DLL", stored);
  WriteFile(folder.Path() / "Virus.seq", sequence);
}

Bytes ForeignElements(const char* tailHex) {
  Bytes elements = HexBytes("62 4F  62 20 05 00 10 00 AA BB  66  65");
  elements.insert(elements.end(), 101, 0x00);
  const Bytes tail = HexBytes(tailHex);
  elements.insert(elements.end(), tail.begin(), tail.end());
  return elements;
}

TEST(Dump, ReadsForeignEncodingsAsTheMatcherDoes) {
  ScratchFolder folder;
  WriteForeignDatabase(ForeignElements("C8  62 C1"), folder);
  EXPECT_EQ(DumpDatabase(folder.Path()),
            "entry exe+file+sector N = ?F $<=16 {3} " + std::string(202, '0') + " 1?\n");
}

// After a window search the matcher reads an escape with bit 6 as a mode
// check: an order the compiler refuses (what follows a window search must be
// searched for), so printing it would give a source that does not compile.
TEST(Dump, RefusesAnOrderTheCompilerRefuses) {
  ScratchFolder folder;
  WriteForeignDatabase(ForeignElements("C8  62 C1  67 62 41"), folder);
  try {
    DumpDatabase(folder.Path());
    ADD_FAILURE() << "printed";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("a window search must be followed by"), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace kv::sig::testing
