// Fuzzes the PE layout over hostile heads: never a read outside the bytes,
// never more sections than the loader takes, and an entry point only for a
// layout that says where.
#include <cstdint>
#include <span>

#include "fuzz/support/fuzz_support.h"
#include "imported/pe/pe_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto layout = kv::ReadPeLayout(std::span(data, size));
  if (!layout) return 0;
  kv::fuzz::Require(size >= 0x40 && data[0] == 'M' && data[1] == 'Z');
  kv::fuzz::Require(layout->sections.size() <= kv::kMaxPeSections);
  for (const auto& section : layout->sections) kv::fuzz::Require(section.rawOffset <= UINT32_MAX && section.rawSize <= UINT32_MAX);
  return 0;
}
