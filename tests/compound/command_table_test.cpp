// Command table parsing over exact-size buffers: every index the parser
// follows comes from the table itself, so each case here leads one of them
// towards or past the end.

#include <gtest/gtest.h>

#include <optional>

#include "scan/compound/command_table.h"
#include "tests/compound/compound_writer.h"
#include "tests/compound/test_support.h"

namespace kv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A descriptor is kMacroDescriptorSize zero bytes with the marker at 0, the key at 1, the name id
// as little-endian 16 bits at 2, the text length as 32 bits at 12, and the offset as 32 bits at
// 20. The cases below place descriptors 24 bytes apart.
Bytes Descriptor(std::uint8_t key, std::uint16_t nameId, std::uint32_t length, std::uint32_t offset) {
  Bytes d(kMacroDescriptorSize, 0);
  d[0] = kMacroDescriptorMarker;
  d[1] = key;
  test::PutLe16(d, 2, nameId);
  test::PutLe32(d, 12, length);
  test::PutLe32(d, 20, offset);
  return d;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The two descriptors differ in key, name id, length and offset, so reading back the wrong one
// shows up.
const Bytes kOne = Descriptor(0, 1, 10, 0x600);
const Bytes kTwo = Descriptor(0x5A, 2, 20, 0x700);

struct LayoutCase {
  const char* name;
  Bytes table;
  std::optional<CommandTableLayout> expected;
};

// The descriptors start at a marker whose three preceding bytes are the section byte 0x01 and a
// 16-bit count. In the name-list case, byte 28 is 0x10 and list A begins at 29; its length word 3
// covers bytes 31 to 33, byte 34 is 0x11, and list B begins at 35. A list that would run past the
// end is not reported, and neither is anything after it.
TEST(CommandTableTest, FindsTheSectionsOrRefusesTheTable) {
  const std::optional<std::size_t> none;
  const LayoutCase cases[] = {
      {"FF 01 02 00: two descriptors from byte 4", Join({{0xFF, 0x01, 0x02, 0x00}, kOne, kTwo, {0x40}}),
       CommandTableLayout{2, 4, none, none}},
      {"another section first: descriptors from the first 0x55", Join({{0xFF, 0x05, 0x00, 0x00, 0x01, 0x01, 0x00}, kOne, {0x40}}),
       CommandTableLayout{1, 7, none, none}},
      {"name lists after the descriptors",
       Join({{0xFF, 0x01, 0x01, 0x00}, kOne, {0x10, 0x03, 0x00, 0x02, 'A', 'B', 0x11, 0x01, 0x00, 0x01, 'X', 0x00}}),
       CommandTableLayout{1, 4, 29, 35}},
      {"first list longer than the table: no macro names",
       Join({{0xFF, 0x01, 0x01, 0x00}, kOne, {0x10, 0xFF, 0x00, 0x02, 'A', 'B'}}), CommandTableLayout{1, 4, 29, none}},
      {"length word cut off by the end", Join({{0xFF, 0x01, 0x01, 0x00}, kOne, {0x10, 0x03}}),
       CommandTableLayout{1, 4, none, none}},
      {"count far beyond the table: nothing to search", Join({{0xFF, 0x01, 0xFF, 0xFF}, kOne, {0x10, 0x00, 0x00}}),
       CommandTableLayout{0xFFFF, 4, none, none}},
      {"no start byte", Join({{0xFE, 0x01, 0x01, 0x00}, kOne}), std::nullopt},
      {"no descriptor section and no marker", Join({{0xFF, 0x05}, Bytes(28, 0)}), std::nullopt},
      {"marker not preceded by the section byte", Join({{0xFF, 0x05, 0x00, 0x00, 0x02, 0x01, 0x00}, kOne}), std::nullopt},
      {"descriptor count zero", Join({{0xFF, 0x01, 0x00, 0x00}, kOne}), std::nullopt},
      {"27 bytes: first descriptor one byte short", Join({{0xFF, 0x01, 0x01, 0x00}, Bytes(kOne.begin(), kOne.end() - 1)}),
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each table is copied into a buffer of exactly its own size, so any read past the last byte
    // falls outside the buffer.
    test::ExactBuffer table(c.table);
    const auto layout = ParseCommandTable(table.Span());
    ASSERT_EQ(layout.has_value(), c.expected.has_value());
    if (!layout) continue;
    EXPECT_EQ(layout->MacroCount, c.expected->MacroCount);
    EXPECT_EQ(layout->FirstDescriptor, c.expected->FirstDescriptor);
    EXPECT_EQ(layout->NameListA, c.expected->NameListA);
    EXPECT_EQ(layout->NameListB, c.expected->NameListB);
  }
}

TEST(CommandTableTest, DescriptorsAreWalkedWhileMarkedAndWhole) {
  // Three descriptors are claimed, but the third is 23 bytes, one short of whole.
  test::ExactBuffer table(Join({{0xFF, 0x01, 0x03, 0x00}, kOne, kTwo, Bytes(kOne.begin(), kOne.end() - 1)}));
  const auto first = ReadMacroDescriptor(table.Span(), 4);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->NameId, 1);
  EXPECT_EQ(first->TextLength, 10u);
  EXPECT_EQ(first->TextOffset, 0x600u);

  const auto second = NextMacroDescriptor(table.Span(), 4);
  // The next descriptor starts one descriptor size after the first: 4 plus 24 is 28.
  ASSERT_EQ(second, std::optional<std::size_t>(28));
  EXPECT_EQ(ReadMacroDescriptor(table.Span(), 28)->Key, 0x5A);
  EXPECT_FALSE(NextMacroDescriptor(table.Span(), 28)) << "the third is one byte short";

  test::ExactBuffer unmarked(Join({{0xFF, 0x01, 0x02, 0x00}, kOne, Bytes(24, 0x54)}));
  // The second 24 bytes are whole but carry no marker, so the walk stops after the first
  // descriptor.
  EXPECT_FALSE(NextMacroDescriptor(unmarked.Span(), 4));
}

class MacroNamesTest : public ::testing::Test {
 protected:
  const std::vector<test::TestMacro> macros_ = {
      {"AutoOpen", "a", 0, "Runs on open"}, {"Payload", "b", 0x5A, "Does harm"}, {"CleanAll", "c", 0, ""}};
  const std::vector<std::uint16_t> ids_ = {0x0101, 0x0202, 0x0303};
  // The three macros get text offsets 0x600, 0x700 and 0x800 and the name ids in ids_.
  const Bytes table_ = test::BuildCommandTable(macros_, {0x600, 0x700, 0x800}, ids_, true);

  // Slices an entry's text out of the table by its position and length. The entry must lie wholly
  // inside the table.
  static std::string Text(const Bytes& table, const NameListEntry& entry) {
    return std::string(table.begin() + static_cast<std::ptrdiff_t>(entry.TextPosition()),
                       table.begin() + static_cast<std::ptrdiff_t>(entry.TextPosition() + entry.Length));
  }
};

TEST_F(MacroNamesTest, EveryMacroFindsItsOwnEntries) {
  test::ExactBuffer table(table_);
  const auto layout = ParseCommandTable(table.Span());
  ASSERT_TRUE(layout && layout->NameListB);
  // The third macro has an empty description, and the table built for it holds "Macro CleanAll" in
  // list A instead.
  const char* const descriptions[] = {"Runs on open", "Does harm", "Macro CleanAll"};
  for (std::size_t i = 0; i < macros_.size(); ++i) {
    const auto entries = FindMacroNameEntries(table.Span(), *layout, ids_[i]);
    ASSERT_TRUE(entries) << macros_[i].Name;
    EXPECT_EQ(Text(table_, entries->B), macros_[i].Name);
    EXPECT_EQ(Text(table_, entries->A), descriptions[i]);
  }
  // 0x0404 belongs to none of the three macros.
  EXPECT_FALSE(FindMacroNameEntries(table.Span(), *layout, 0x0404)) << "an id nobody has";

  CommandTableLayout countedOne = *layout;
  countedOne.MacroCount = 1;  // the walk stops after one entry: only the last macro is listed first
  EXPECT_TRUE(FindMacroNameEntries(table.Span(), countedOne, ids_[2]));
  EXPECT_FALSE(FindMacroNameEntries(table.Span(), countedOne, ids_[0]));
}

TEST_F(MacroNamesTest, EntriesCutByTheEndOfTheTableAreNotFound) {
  // The layout is parsed once from the whole table and reused against each cut copy, so only the
  // name lookup meets the shortened end.
  const auto layout = ParseCommandTable(table_);
  ASSERT_TRUE(layout);
  // The first macro's name entry is the last one of the list; cut the table
  // inside it, at every length down to the start of the entry.
  const std::size_t lastEntry = table_.size() - 1 - (4 + macros_[0].Name.size());
  for (std::size_t cut = table_.size() - 2; cut >= lastEntry; --cut) {
    SCOPED_TRACE(cut);
    test::ExactBuffer shortTable(Bytes(table_.begin(), table_.begin() + static_cast<std::ptrdiff_t>(cut)));
    EXPECT_FALSE(FindMacroNameEntries(shortTable.Span(), *layout, ids_[0]));
    EXPECT_TRUE(FindMacroNameEntries(shortTable.Span(), *layout, ids_[1]));
  }
}

}  // namespace
}  // namespace kv
