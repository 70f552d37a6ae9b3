// The tree matcher over macro bytes, and the names its hits lead to.

#include <gtest/gtest.h>

#include "engine/signature_matcher.h"
#include "tests/engine/database_builder.h"
#include "tests/engine/loaded_database.h"

namespace kv::test {
namespace {

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Runs the tree matcher over exactly `bytes`; returns the hits' name offsets
// as stored after their leaves.
std::vector<std::uint16_t> NameOffsetsFound(const SignatureDatabase& database, const Bytes& bytes) {
  ExactBuffer buffer(bytes);
  MatchWindow window;
  // Only the buffer and its length are set; every other window field keeps its default.
  window.Buffer = buffer.Data();
  window.Count = buffer.Size();
  HitList hits;
  MatchMacroTree(database, window, hits);
  std::vector<std::uint16_t> found;
  const auto tree = database.MacroTree();
  for (std::uint32_t i = 0; i < hits.HitCount(); ++i) {
    found.push_back(static_cast<std::uint16_t>(tree[hits.Hit(i)] | tree[hits.Hit(i) + 1] << 8));
  }
  return found;
}

using Offsets = std::vector<std::uint16_t>;

// Macro signatures 41 42 43 and 41 42 44: a run of 42, a branch of 43 and 44,
// leaves naming 0x1111 and 0x2222.
TEST(MacroTree, ExampleTree) {
  DatabaseBuilder builder;
  // Directory entry 'A' points at 0. Bytes 0-1 are the run of 'B', and byte 2 starts the branch
  // with keys C and D. Branch offsets count from their own slot: 6 + 4 = 10 and 8 + 5 = 13 are the
  // two leaves, each type 1 followed by a name, low byte first.
  builder.SetMacroTree({{0x41, 0}}, {0xFE, 0x42, 0x00, 0x02, 0x43, 0x44, 0x04, 0x00, 0x05, 0x00,
                                     0x01, 0x11, 0x11, 0x01, 0x22, 0x22});
  LoadedDatabase loaded(builder);
  struct Case {
    const char* input;
    Offsets found;
  };
  // Every start position is tried, so ABCABD yields both names and AABC matches from its second A.
  // AB finds nothing because the branch needs a byte after the run.
  const Case cases[] = {
      {"ABC", {0x1111}}, {"ABD", {0x2222}},         {"ABE", {}},    {"AB", {}},
      {"A", {}},         {"xxABDx", {0x2222}},      {"ACB", {}},    {"BCD", {}},
      {"ABCABD", {0x1111, 0x2222}},                 {"AABC", {0x1111}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(NameOffsetsFound(loaded.database, Text(c.input)), c.found);
  }
}

TEST(MacroTree, DirectoryAndNodeKinds) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::uint8_t, std::uint16_t>> directory;
    Bytes tree;
    Bytes input;
    Offsets found;
  };
  // Each case builds its own database, and {1, 7, 0} is a leaf naming 7. In the skip case the
  // offset 5 sits at byte 3, so the leaf is at 8, past three filler bytes.
  const Case cases[] = {
      {"leaf at the start, window of one byte", {{'m', 0}}, {1, 7, 0}, Text("m"), {7}},
      {"no tree for the byte (65535)", {{'m', 65535}}, {1, 7, 0}, Text("m"), {}},
      {"run of no bytes (type 255)", {{'m', 0}}, {0xFF, 1, 7, 0}, Text("m"), {7}},
      {"run longer than the input left", {{'m', 0}}, {0xFD, 'a', 'b', 1, 7, 0}, Text("ma"), {}},
      {"branch at the window end", {{'m', 0}}, {0, 1, 'a', 2, 0, 1, 7, 0}, Text("m"), {}},
      {"branch of one key", {{'m', 0}}, {0, 1, 'a', 2, 0, 1, 7, 0}, Text("ma"), {7}},
      {"branch offset skips forward", {{'m', 0}}, {0, 1, 'a', 5, 0, 9, 9, 9, 1, 7, 0}, Text("ma"),
       {7}},
      {"last position of the window is tried", {{'z', 0}}, {1, 7, 0}, Text("aaz"), {7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DatabaseBuilder builder;
    builder.SetMacroTree(c.directory, c.tree);
    LoadedDatabase loaded(builder);
    EXPECT_EQ(NameOffsetsFound(loaded.database, c.input), c.found);
  }
}

// A branch with keys 1..k, each leading to a leaf named after its key.
Bytes BranchOfKeys(unsigned keyCount) {
  // Layout: type 0, the key count, keys 1..k ascending, k two-byte offsets, then k three-byte
  // leaves. For k = 2 the offsets sit at 4 and 6 and the leaves at 8 and 11, so the stored offsets
  // are 4 and 5.
  Bytes tree{0, static_cast<std::uint8_t>(keyCount)};
  for (unsigned key = 1; key <= keyCount; ++key) tree.push_back(static_cast<std::uint8_t>(key));
  const std::size_t offsets = tree.size();
  tree.resize(offsets + 2 * keyCount);
  for (unsigned j = 0; j < keyCount; ++j) {
    const std::size_t at = offsets + 2 * j;
    // The size is read after each earlier insert, so it is where the next leaf will start.
    const std::size_t leaf = tree.size();
    tree[at] = static_cast<std::uint8_t>((leaf - at) & 0xFF);
    tree[at + 1] = static_cast<std::uint8_t>((leaf - at) >> 8);
    tree.insert(tree.end(), {1, static_cast<std::uint8_t>(j + 1), 0});
  }
  return tree;
}

TEST(MacroTree, BranchKeySearch) {
  struct Case {
    unsigned keys;
    bool findsAll;
  };
  // Up to 254 keys, every key finds its leaf; with 255 keys the test expects none of them to be
  // found.
  const Case cases[] = {{1, true}, {2, true}, {3, true}, {127, true}, {128, true},
                        {254, true}, {255, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    DatabaseBuilder builder;
    builder.SetMacroTree({{'m', 0}}, BranchOfKeys(c.keys));
    LoadedDatabase loaded(builder);
    for (unsigned key = 1; key <= c.keys; ++key) {
      const Offsets expected = c.findsAll ? Offsets{static_cast<std::uint16_t>(key)} : Offsets{};
      // ASSERT ends the test at the first key that differs.
      ASSERT_EQ(NameOffsetsFound(loaded.database, {'m', static_cast<std::uint8_t>(key)}), expected)
          << "key " << key;
    }
    // Key 0 lies below every key and key k + 1 above them, so neither may match; k + 1 is skipped
    // when it would not fit a byte.
    EXPECT_EQ(NameOffsetsFound(loaded.database, {'m', 0}), Offsets{});
    if (c.keys < 255) {
      EXPECT_EQ(NameOffsetsFound(loaded.database, {'m', static_cast<std::uint8_t>(c.keys + 1)}),
                Offsets{});
    }
  }
}

TEST(MacroTree, ThirtyHitsAtMost) {
  DatabaseBuilder builder;
  builder.SetMacroTree({{'m', 0}}, {1, 7, 0});
  LoadedDatabase loaded(builder);
  // A leaf at the start of every position gives one hit per byte: 29 for 29 bytes, but 40 bytes
  // stop at 30.
  EXPECT_EQ(NameOffsetsFound(loaded.database, Bytes(29, 'm')).size(), 29u);
  EXPECT_EQ(NameOffsetsFound(loaded.database, Bytes(40, 'm')).size(), 30u);
}

// Offsets that lead outside the tree block end the walk from that position.
TEST(MacroTreeCorruption, WalksStayInTheirBlock) {
  struct Case {
    const char* what;
    std::uint16_t start;
    Bytes tree;
  };
  // The tree block is the file plus 16 zero bytes.
  const Case cases[] = {
      {"directory past the tree", 200, {1, 7, 0}},
      {"directory at the block's last byte", 3 + 15, {1, 7, 0}},
      {"keys past the block", 0, {0, 250, 'a'}},
      {"branch offset past the block", 0, {0, 1, 'a', 0xF0, 0xFF}},
      {"run past the block", 0, {0x02, 'a', 'a'}},
  };
  // A 3-byte tree plus 16 bytes is a 19-byte block, so start 18 is its last byte. Forty 'a' bytes
  // make every position start at the damaged directory entry.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DatabaseBuilder builder;
    builder.SetMacroTree({{'a', c.start}}, c.tree);
    LoadedDatabase loaded(builder);
    EXPECT_EQ(NameOffsetsFound(loaded.database, Bytes(40, 'a')), Offsets{});
  }
}

// From a tree hit to the name in tbl02.nam.
TEST(MacroTree, HitNamesTheMacroVirus) {
  DatabaseBuilder builder;
  // A run of 'B' then a leaf naming offset 5, where the name file holds a length of 7 followed by
  // Concept.
  builder.SetMacroTree({{'A', 0}}, {0xFE, 'B', 1, 5, 0});
  builder.SetNameFile({0, 0, 0, 0, 0, 7, 'C', 'o', 'n', 'c', 'e', 'p', 't'});
  LoadedDatabase loaded(builder);
  ASSERT_TRUE(loaded.database.OpenMacroNameFile(loaded.folder.Folder()));
  ExactBuffer buffer(Text("xxABx"));
  MatchWindow window;
  window.Buffer = buffer.Data();
  window.Count = buffer.Size();
  HitList hits;
  MatchMacroTree(loaded.database, window, hits);
  // Only the start at A matches, so there is exactly one hit.
  ASSERT_EQ(hits.HitCount(), 1u);
  loaded.database.ReadMacroVirusName(hits);
  EXPECT_EQ(loaded.database.CurrentMacroVirusName(), "Concept");
}

}  // namespace
}  // namespace kv::test
