#include "scan/compound/command_table.h"

#include "scan/compound/little_endian.h"

namespace kv {

namespace {

constexpr std::uint8_t kTableStart = 0xFF;
constexpr std::uint8_t kDescriptorSection = 0x01;
constexpr std::uint8_t kNameListSection = 0x10;

struct DescriptorSection {
  std::uint16_t Count = 0;
  std::size_t First = 0;
};

// Usually the descriptor section follows the start byte; otherwise the first
// descriptor marker is taken as the start of the descriptors, and the section
// byte must stand three bytes before it (before the count).
std::optional<DescriptorSection> FindDescriptorSection(std::span<const std::uint8_t> table) {
  if (table.size() < 4) return std::nullopt;
  if (table[1] == kDescriptorSection) return DescriptorSection{LoadLe16(table, 2), 4};
  for (std::size_t j = 3; j < table.size(); ++j) {
    if (table[j] != kMacroDescriptorMarker) continue;
    if (table[j - 3] != kDescriptorSection) return std::nullopt;
    return DescriptorSection{LoadLe16(table, j - 2), j};
  }
  return std::nullopt;
}

// The search starts on the last byte of the last descriptor, whose zero high
// byte of the text offset normally is the 00 of the pair.
void FindNameLists(std::span<const std::uint8_t> table, CommandTableLayout& layout) {
  const std::size_t from = layout.FirstDescriptor + kMacroDescriptorSize * layout.MacroCount - 1;
  for (std::size_t m = from; m + 1 < table.size(); ++m) {
    if (table[m] != 0x00 || table[m + 1] != kNameListSection) continue;
    const std::size_t lengthWord = m + 2;
    if (lengthWord + 2 > table.size()) return;  // the length word itself is cut off
    const std::size_t n = LoadLe16(table, lengthWord);
    layout.NameListA = lengthWord;
    if (n <= table.size() - m && m + n + 5 < table.size()) layout.NameListB = m + n + 5;
    return;
  }
}

// One entry of either list: two bytes, a length byte, then its text. Nothing
// when the entry (plus `trailer` bytes after its text) passes the table's end.
std::optional<NameListEntry> EntryAt(std::span<const std::uint8_t> table, std::size_t pos,
                                     std::size_t trailer) {
  if (pos >= table.size() || table.size() - pos < 3) return std::nullopt;
  const std::uint8_t n = table[pos + 2];
  if (table.size() - pos < 3u + n + trailer) return std::nullopt;
  return NameListEntry{pos, n};
}

}  // namespace

std::optional<CommandTableLayout> ParseCommandTable(std::span<const std::uint8_t> table) {
  if (table.empty() || table[0] != kTableStart) return std::nullopt;
  const auto section = FindDescriptorSection(table);
  // A section without one whole descriptor has nothing to offer as the current
  // macro; taking the bytes after it for one would blank unrelated text on removal.
  if (!section || section->Count == 0 || !ReadMacroDescriptor(table, section->First)) return std::nullopt;

  CommandTableLayout layout;
  layout.MacroCount = section->Count;
  layout.FirstDescriptor = section->First;
  FindNameLists(table, layout);
  return layout;
}

std::optional<MacroDescriptor> ReadMacroDescriptor(std::span<const std::uint8_t> table, std::size_t pos) {
  if (pos > table.size() || table.size() - pos < kMacroDescriptorSize) return std::nullopt;
  MacroDescriptor d;
  d.Key = table[pos + 1];
  d.NameId = LoadLe16(table, pos + 2);
  d.TextLength = LoadLe32(table, pos + 12);
  d.TextOffset = LoadLe32(table, pos + 20);
  return d;
}

std::optional<std::size_t> NextMacroDescriptor(std::span<const std::uint8_t> table, std::size_t current) {
  const std::size_t next = current + kMacroDescriptorSize;
  if (!ReadMacroDescriptor(table, next) || table[next] != kMacroDescriptorMarker) return std::nullopt;
  return next;
}

std::optional<MacroNameEntries> FindMacroNameEntries(std::span<const std::uint8_t> table,
                                                     const CommandTableLayout& layout,
                                                     std::uint16_t nameId) {
  if (!layout.NameListA || !layout.NameListB) return std::nullopt;
  std::size_t a = *layout.NameListA;
  std::size_t b = *layout.NameListB;
  for (std::uint32_t i = 0; i < layout.MacroCount; ++i) {
    const auto entryA = EntryAt(table, a, 0);
    const auto entryB = EntryAt(table, b, 1);
    if (!entryA || !entryB) return std::nullopt;
    if (LoadLe16(table, b) == nameId) return MacroNameEntries{*entryA, *entryB};
    a += 3u + entryA->Length;
    b += 4u + entryB->Length;
  }
  return std::nullopt;
}

MacroNameIndex::MacroNameIndex(std::span<const std::uint8_t> table, const CommandTableLayout& layout) {
  if (!layout.NameListA || !layout.NameListB) return;
  std::size_t a = *layout.NameListA;
  std::size_t b = *layout.NameListB;
  for (std::uint32_t i = 0; i < layout.MacroCount; ++i) {
    const auto entryA = EntryAt(table, a, 0);
    const auto entryB = EntryAt(table, b, 1);
    if (!entryA || !entryB) return;
    entries_.try_emplace(LoadLe16(table, b), MacroNameEntries{*entryA, *entryB});
    a += 3u + entryA->Length;
    b += 4u + entryB->Length;
  }
}

std::optional<MacroNameEntries> MacroNameIndex::Find(std::uint16_t nameId) const {
  const auto found = entries_.find(nameId);
  if (found == entries_.end()) return std::nullopt;
  return found->second;
}

}  // namespace kv
