// The compiled files, read back the way the scanner's loader and matcher read
// them: Matrix.DLL's header, transform and name records, the index lists,
// the macro tree, virus.lst.
#include <gtest/gtest.h>

#include "tests/kvsig/kvsig_test_support.h"
#include "tools/kvsig/virus_name.h"

namespace kv::sig::testing {
namespace {

TEST(Names, ScrambledAsTheScannerDecodes) {
  // "AB": A^B = 03, B = 42, each plus the length 2.
  EXPECT_EQ(Hex(ScrambleName("AB")), "05 44");
  const std::string kNames[] = {
      "A", "Jerusalem.1808", "EICAR test file", "x;y}", "~~~~", std::string(255, 'z'),
      std::string(200, '!') + "end",
  };
  for (const std::string& name : kNames) {
    Bytes record{0, static_cast<std::uint8_t>(name.size())};
    Bytes scrambled = ScrambleName(name);
    record.insert(record.end(), scrambled.begin(), scrambled.end());
    EXPECT_EQ(DecodeVirusName(record, 0), name);
    EXPECT_EQ(UnscrambleName(scrambled), name);
  }
}

TEST(Layout, MatrixHeaderIndexAndNameRecords) {
  DatabaseFiles files = Compile(
      "program exe+sector First = 4D5A90 *2 5?\n"
      "entry file Second = ?5 4D\n"
      "program file Third = 4D41\n");
  const Bytes& m = files.matrix;
  ASSERT_GE(m.size(), 8u);
  EXPECT_EQ(Word(m, 4), m.size());
  EXPECT_EQ(Word(m, 6), files.sequence.size());

  Bytes image = LoadedImage(m);
  // Only entries 0x4D and 256 hold records; the others are empty.
  for (std::size_t entry = 0; entry < 257; ++entry) {
    if (entry != 0x4D && entry != 256) {
      EXPECT_EQ(Word(files.sequence, entry * 4 + 2), 0u) << entry;
    }
  }
  auto list = IndexList(files.sequence, 0x4D);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].classMask, 5u);
  EXPECT_EQ(list[1].classMask, 2u);
  auto entries = IndexList(files.sequence, 256);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].classMask, 2u);

  auto signature = [&](unsigned offset, std::size_t length) {
    return Hex(Bytes(image.begin() + offset, image.begin() + offset + length));
  };
  EXPECT_EQ(signature(list[0].offset, 8), "07 03 4D 5A 90 CA 62 85");
  EXPECT_EQ(DecodeVirusName(image, list[0].offset + 8), "First");
  EXPECT_EQ(signature(entries[0].offset, 5), "04 62 05 01 4D");
  EXPECT_EQ(DecodeVirusName(image, entries[0].offset + 5), "Second");
  EXPECT_EQ(signature(list[1].offset, 4), "01 02 4D 41");
  EXPECT_EQ(DecodeVirusName(image, list[1].offset + 4), "Third");
  // Laid out one after another in source order, from offset 8.
  EXPECT_EQ(list[0].offset, 8u);
  EXPECT_EQ(entries[0].offset, 8u + 8 + 2 + 5);
  EXPECT_EQ(list[1].offset, entries[0].offset + 5 + 2 + 6);
  EXPECT_EQ(m.size(), list[1].offset + 4 + 2 + 5);
}

// Stored byte i (28 <= i <= size-3) = plain i + plain i+1; the rest is plain.
TEST(Layout, TransformCoversBytes28ToSizeMinus3) {
  DatabaseFiles files = Compile("program file N = 000102030405060708090A0B0C0D0E0F101112131415161718191A1B\n");
  const Bytes& m = files.matrix;
  Bytes image = LoadedImage(m);
  const std::size_t size = m.size();
  for (std::size_t i = 8; i < 28; ++i) EXPECT_EQ(m[i], image[i]) << i;
  for (std::size_t i = 28; i <= size - 3; ++i) {
    EXPECT_EQ(m[i], static_cast<std::uint8_t>(image[i] + image[i + 1])) << i;
  }
  EXPECT_EQ(m[size - 2], image[size - 2]);
  EXPECT_EQ(m[size - 1], image[size - 1]);
  EXPECT_EQ(Hex(Bytes(image.begin() + 8, image.begin() + 12)), "01 1C 00 01");

  // An image below 31 bytes is stored plain.
  Bytes small = Compile("program file N = 41\n").matrix;
  ASSERT_LT(small.size(), 31u);
  EXPECT_EQ(Hex(Bytes(small.begin() + 8, small.end())), "01 01 41 00 01 " + Hex(ScrambleName("N")));
}

TEST(Layout, EmptySourceGivesAnEmptyDatabase) {
  DatabaseFiles files = Compile("# nothing\n");
  EXPECT_EQ(Hex(files.matrix), "00 00 00 00 08 00 04 04");
  EXPECT_EQ(files.sequence, Bytes(1028, 0));
  EXPECT_EQ(files.treeDirectory, Bytes(512, 0xFF));
  EXPECT_TRUE(files.tree.empty());
  EXPECT_TRUE(files.names.empty());
  EXPECT_EQ(files.virusList, "");
}

// The worked example of the format: 41 42 43 and 41 42 44 share a run of one
// byte and part at a branch of two keys.
TEST(MacroTree, SharedPrefixExample) {
  DatabaseFiles files = Compile("macro One = 414243\nmacro Two = 414244\n");
  EXPECT_EQ(Hex(files.tree), "FE 42 00 02 43 44 04 00 05 00 01 00 00 01 04 00");
  EXPECT_EQ(Word(files.treeDirectory, 2 * 0x41), 0u);
  for (std::size_t b = 0; b < 256; ++b) {
    if (b != 0x41) {
      EXPECT_EQ(Word(files.treeDirectory, 2 * b), 65535u) << b;
    }
  }
  EXPECT_EQ(Hex(files.names), Hex(HexBytes("03 4F6E65 03 54776F")));  // "One", "Two"
}

TEST(MacroTree, LeavesRunsAndBranches) {
  // 43: a lone first byte is a leaf at once. 44...: a run longer than 253
  // bytes goes on in a second run. 45xx: a branch of three keys, each leaf
  // sharing one name.
  std::string longTail;
  for (int i = 0; i < 254; ++i) longTail += "AA";
  DatabaseFiles files = Compile(
      "macro Same = 4503\nmacro Lone = 43\nmacro Long = 44" + longTail + "\n"
      "macro Same = 4501\nmacro Same = 4502\n");
  const Bytes& t = files.tree;
  EXPECT_EQ(Word(files.treeDirectory, 2 * 0x43), 0u);
  EXPECT_EQ(Hex(Bytes(t.begin(), t.begin() + 3)), "01 00 00");  // names sorted by bytes: Lone first
  ASSERT_EQ(Word(files.treeDirectory, 2 * 0x44), 3u);
  EXPECT_EQ(t[3], 2);                                              // 253 bytes
  EXPECT_EQ(t[3 + 254], 254);                                      // then 1 byte
  EXPECT_EQ(Hex(Bytes(t.begin() + 259, t.begin() + 262)), "01 05 00");
  const std::size_t branch = Word(files.treeDirectory, 2 * 0x45);
  EXPECT_EQ(branch, 262u);
  EXPECT_EQ(Hex(Bytes(t.begin() + branch, t.end())),
            "00 03 01 02 03 06 00 07 00 08 00 01 0A 00 01 0A 00 01 0A 00");
  EXPECT_EQ(Hex(files.names), Hex(HexBytes("04 4C6F6E65 04 4C6F6E67 04 53616D65")));
}

TEST(VirusList, EveryNameOnceSortedWithoutRegardToCase) {
  DatabaseFiles files = Compile(
      "program file beta = 41\nmacro Alpha = 42\nentry exe beta = 43\nprogram exe Gamma = 44\n"
      "macro alpha = 45\n");
  EXPECT_EQ(files.virusList, "Alpha\nalpha\nbeta\nGamma\n");
}

}  // namespace
}  // namespace kv::sig::testing
