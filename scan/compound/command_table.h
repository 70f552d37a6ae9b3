#pragma once
// The command table of a Word 6/7 document: the part of the WordDocument
// stream that lists the macros. Only three parts of it are read:
//   - byte 0xFF at the start;
//   - the descriptor section: byte 0x01, a 16-bit count, then that many
//     24-byte macro descriptors, each opening with the marker 0x55;
//   - two name lists found by the bytes 00 10 after the descriptors: a 16-bit
//     length N, N bytes of the first list, and N + 3 bytes after the length
//     word the list of macro names (16-bit id, length n, n bytes, a zero).
// Everything here works on indexes into the table and checks them against its
// size, because the table comes straight from the document.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>

namespace kv {

inline constexpr std::size_t kMacroDescriptorSize = 24;
inline constexpr std::uint8_t kMacroDescriptorMarker = 0x55;

struct MacroDescriptor {
  std::uint8_t Key = 0;  // 0: plain text, else every text byte is XOR-ed with it
  std::uint16_t NameId = 0;
  std::uint32_t TextLength = 0;
  std::uint32_t TextOffset = 0;  // in the WordDocument stream
};

struct CommandTableLayout {
  std::uint16_t MacroCount = 0;
  std::size_t FirstDescriptor = 0;
  std::optional<std::size_t> NameListA;  // the length word of the first list
  std::optional<std::size_t> NameListB;  // the first entry of the macro name list
};

// Where the sections lie, or nothing when the table is not laid out as above
// (including a descriptor section without a whole first descriptor).
std::optional<CommandTableLayout> ParseCommandTable(std::span<const std::uint8_t> table);

// The descriptor at `pos`, or nothing when it does not lie wholly in the table.
std::optional<MacroDescriptor> ReadMacroDescriptor(std::span<const std::uint8_t> table, std::size_t pos);

// The descriptor after the one at `current`, when it is marked and whole.
std::optional<std::size_t> NextMacroDescriptor(std::span<const std::uint8_t> table, std::size_t current);

// An entry of either name list: both keep their n bytes of text at Position + 3.
struct NameListEntry {
  std::size_t Position = 0;
  std::uint8_t Length = 0;
  std::size_t TextPosition() const { return Position + 3; }
};

struct MacroNameEntries {
  NameListEntry A;  // first list
  NameListEntry B;  // macro name list
};

// Walks both lists in step, at most MacroCount entries, to the macro-name entry
// whose id is `nameId`. Nothing when there are no lists, no entry matches, or
// an entry would reach past the end of the table.
std::optional<MacroNameEntries> FindMacroNameEntries(std::span<const std::uint8_t> table,
                                                     const CommandTableLayout& layout,
                                                     std::uint16_t nameId);

// FindMacroNameEntries for every id at once: both lists are walked in step
// once, and each id keeps its first entry, as the search for it would find.
// A document lists as many names as it has macros, so looking each macro's
// name up by its own walk costs the square of that count: minutes for a
// small hostile document of 65,535 macros.
class MacroNameIndex {
 public:
  MacroNameIndex() = default;
  MacroNameIndex(std::span<const std::uint8_t> table, const CommandTableLayout& layout);

  std::optional<MacroNameEntries> Find(std::uint16_t nameId) const;

 private:
  std::unordered_map<std::uint16_t, MacroNameEntries> entries_;
};

}  // namespace kv
