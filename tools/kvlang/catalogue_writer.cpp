/*
 * Builds a catalogue image in two passes over the texts: the first sums sizes and checks the
 * limits, the second writes one index record per text, and the texts then follow in the same
 * order, so record i points at text i.
 */
#include "tools/kvlang/catalogue_writer.h"

#include <limits>
#include <stdexcept>

namespace kv {

std::vector<std::uint8_t> WriteCatalogue(std::span<const CatalogueText> texts) {
  // The texts begin right after the index: with 3 texts the first one starts at 3 ×
  // kCatalogueRecordSize. The sum is kept in 64 bits so that the 32-bit check below cannot itself
  // overflow.
  std::uint64_t size = static_cast<std::uint64_t>(texts.size()) * kCatalogueRecordSize;
  const std::uint64_t textsStart = size;
  for (const CatalogueText& entry : texts) {
    if (entry.text.size() > std::numeric_limits<std::uint16_t>::max()) {
      throw std::length_error("message " + std::to_string(entry.number) + " has a text longer than 65535 bytes");
    }
    size += entry.text.size();
  }
  if (size > std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("the catalogue would pass 4 GiB");
  }

  std::vector<std::uint8_t> file;
  file.reserve(size);
  // The size check above keeps every offset and length inside their types, so these casts lose
  // nothing.
  auto offset = static_cast<std::uint32_t>(textsStart);
  for (const CatalogueText& entry : texts) {
    const auto length = static_cast<std::uint16_t>(entry.text.size());
    const CatalogueRecordBytes record = EncodeCatalogueRecord({entry.number, entry.language, length, offset});
    file.insert(file.end(), record.begin(), record.end());
    offset += length;
  }
  for (const CatalogueText& entry : texts) file.insert(file.end(), entry.text.begin(), entry.text.end());
  return file;
}

}  // namespace kv
