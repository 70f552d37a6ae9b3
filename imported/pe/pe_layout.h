#pragma once
// The little of a PE file's layout that an imported signature needs, read
// from the bytes of the file's head: where the entry point lies in the file
// and where each section's raw bytes are. Nothing is trusted: the headers
// may be hostile, so every field is checked against the bytes given and
// against overflow, and the section count is bounded.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kv {

// How many bytes of a file's head ReadPeLayout is given: the headers and the
// section table of any PE file that a loader accepts lie well inside them.
inline constexpr std::size_t kPeHeadSize = 16384;
// The Windows loader's own limit.
inline constexpr std::size_t kMaxPeSections = 96;

struct PeSection {
  std::uint64_t rawOffset = 0;  // PointerToRawData
  std::uint64_t rawSize = 0;    // SizeOfRawData
};

struct PeLayout {
  bool pe32Plus = false;
  // The file offset of AddressOfEntryPoint, through the section that holds
  // it or the headers; none when no part of the file holds it.
  std::optional<std::uint64_t> entryPoint;
  std::vector<PeSection> sections;  // in the order of the section table
};

// The layout, or nothing when `head` is not the start of a PE file (MZ,
// e_lfanew, "PE\0\0", a PE32 or PE32+ optional header, the whole section
// table inside `head`).
std::optional<PeLayout> ReadPeLayout(std::span<const std::uint8_t> head);

}  // namespace kv
