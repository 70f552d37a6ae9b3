/*
 * Builders for the catalogue tests' byte strings. ToBytes copies the characters, and Record
 * encodes a single record. Concat joins parts in order, and BuildCatalogue passes the texts,
 * unsorted, to the catalogue writer.
 */
#include "tests/catalogue/catalogue_test_support.h"

namespace kv::test {

Bytes ToBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes Record(MessageNumber number, std::uint8_t language, std::uint16_t length, std::uint32_t offset) {
  const CatalogueRecordBytes bytes = EncodeCatalogueRecord({number, language, length, offset});
  return Bytes(bytes.begin(), bytes.end());
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

Bytes BuildCatalogue(std::initializer_list<CatalogueText> texts) {
  const std::vector<CatalogueText> list(texts);
  return WriteCatalogue(list);
}

}  // namespace kv::test
