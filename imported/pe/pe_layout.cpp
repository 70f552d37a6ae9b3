/*
 * Parses the PE headers found in the head bytes. It checks the MZ and PE signatures, the optional
 * header magic and the section count, then reads each section header into a RawSection whose raw
 * offset is rounded down to the file alignment. From those sections, or from the headers, it maps
 * the entry point RVA to a file offset. Every field is read through Field, so any header that
 * points past `head` makes the whole parse return nothing rather than a partial layout.
 */
#include "imported/pe/pe_layout.h"

#include <algorithm>

namespace kv {
namespace {

constexpr std::uint16_t kPe32Magic = 0x10b;
constexpr std::uint16_t kPe32PlusMagic = 0x20b;
constexpr std::size_t kFileHeaderSize = 20;
constexpr std::size_t kSectionHeaderSize = 40;

// Little-endian fields, read only when they lie inside `bytes`.
std::optional<std::uint32_t> Field(std::span<const std::uint8_t> bytes, std::uint64_t at, unsigned width) {
  // The test subtracts instead of adding, so a huge `at` cannot wrap: in a 100-byte head, `at` 98
  // with width 4 fails because 100 - 98 = 2 is less than 4.
  if (at > bytes.size() || bytes.size() - at < width) return std::nullopt;
  std::uint32_t value = 0;
  // Byte i fills bits 8*i and up, so the bytes 0x4D 0x5A read with width 2 give 0x5A4D.
  for (unsigned i = 0; i < width; ++i) value |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
  return value;
}

struct RawSection {
  std::uint32_t virtualSize, virtualAddress, rawSize, rawOffset;
};

// The first section whose virtual range holds the RVA wins, and that range spans the larger of the
// virtual and raw sizes. For a section at RVA 0x1000 with raw offset 0x400, raw size 0x200 and
// virtual size 0x800, RVA 0x1080 maps to 0x480, while RVA 0x1300 lies in the zero fill and gives
// nothing.
std::optional<std::uint64_t> EntryFileOffset(std::uint32_t entryRva, std::uint32_t headersSize,
                                             const std::vector<RawSection>& sections) {
  for (const RawSection& section : sections) {
    const std::uint64_t extent = std::max(section.virtualSize, section.rawSize);
    if (entryRva >= section.virtualAddress && entryRva - section.virtualAddress < extent) {
      const std::uint64_t inside = entryRva - section.virtualAddress;
      if (inside >= section.rawSize) return std::nullopt;  // in the section's zero fill: no bytes in the file
      return section.rawOffset + inside;
    }
  }
  // The headers are mapped as they lie in the file.
  if (entryRva < headersSize) return entryRva;
  return std::nullopt;
}

}  // namespace

std::optional<PeLayout> ReadPeLayout(std::span<const std::uint8_t> head) {
  if (Field(head, 0, 2) != 0x5A4Du) return std::nullopt;  // "MZ"
  const auto peAt = Field(head, 0x3C, 4);
  if (!peAt || Field(head, *peAt, 4) != 0x00004550u) return std::nullopt;  // "PE\0\0"
  // The file header follows the four signature bytes, and the sum is taken in 64 bits so an
  // e_lfanew near 4 GiB cannot wrap.
  const std::uint64_t fileHeader = std::uint64_t{*peAt} + 4;
  const auto sectionCount = Field(head, fileHeader + 2, 2);
  const auto optionalSize = Field(head, fileHeader + 16, 2);
  const std::uint64_t optionalHeader = fileHeader + kFileHeaderSize;
  const auto magic = Field(head, optionalHeader, 2);
  if (!sectionCount || !optionalSize || !magic) return std::nullopt;
  if (*magic != kPe32Magic && *magic != kPe32PlusMagic) return std::nullopt;
  // The count is bounded before it sizes the reserve and the loop.
  if (*sectionCount > kMaxPeSections) return std::nullopt;
  const auto entryRva = Field(head, optionalHeader + 16, 4);
  const auto headersSize = Field(head, optionalHeader + 60, 4);
  const auto fileAlignment = Field(head, optionalHeader + 36, 4);
  if (!entryRva || !headersSize || !fileAlignment) return std::nullopt;

  // The section table starts after the optional header's declared size, not a fixed one, so PE32
  // and PE32+ take the same path.
  const std::uint64_t table = optionalHeader + *optionalSize;
  std::vector<RawSection> raw;
  raw.reserve(*sectionCount);
  for (std::uint32_t index = 0; index < *sectionCount; ++index) {
    const std::uint64_t at = table + std::uint64_t{index} * kSectionHeaderSize;
    const auto virtualSize = Field(head, at + 8, 4);
    const auto virtualAddress = Field(head, at + 12, 4);
    const auto rawSize = Field(head, at + 16, 4);
    const auto rawOffset = Field(head, at + 20, 4);
    // A single section header that runs past `head` refuses the whole file.
    if (!virtualSize || !virtualAddress || !rawSize || !rawOffset) return std::nullopt;
    // A section's data starts where the loader takes it: PointerToRawData
    // rounded down to FileAlignment (a PE with a section at offset 1 runs,
    // and its section starts at 0), as the other scanners read it too.
    const std::uint32_t alignedOffset = *fileAlignment ? *rawOffset / *fileAlignment * *fileAlignment : *rawOffset;
    raw.push_back({*virtualSize, *virtualAddress, *rawSize, alignedOffset});
  }

  PeLayout layout;
  layout.pe32Plus = *magic == kPe32PlusMagic;
  // The entry point is found through the aligned offsets, so it agrees with the section starts
  // reported below.
  layout.entryPoint = EntryFileOffset(*entryRva, *headersSize, raw);
  layout.sections.reserve(raw.size());
  // The virtual fields were needed only to place the entry point; the layout keeps raw offset and
  // size in table order.
  for (const RawSection& section : raw) layout.sections.push_back({section.rawOffset, section.rawSize});
  return layout;
}

}  // namespace kv
