/*
 * Converts between the 9-byte little-endian index record and its fields. Decoding builds each
 * number from its bytes, low byte first; encoding splits the numbers back in the same order, so
 * encoding a decoded record gives the same bytes.
 */
#include "catalogue/catalogue_record.h"

namespace kv {

CatalogueRecord DecodeCatalogueRecord(const CatalogueRecordBytes& b) {
  CatalogueRecord record;
  // The bytes promote to int before the shift, so `b[1] << 8` cannot overflow; bytes 0x34 0x12
  // give message number 0x1234.
  record.number = static_cast<MessageNumber>(b[0] | b[1] << 8);
  record.language = b[2];
  record.length = static_cast<std::uint16_t>(b[3] | b[4] << 8);
  record.offset = static_cast<std::uint32_t>(b[5]) | static_cast<std::uint32_t>(b[6]) << 8 |
                  static_cast<std::uint32_t>(b[7]) << 16 | static_cast<std::uint32_t>(b[8]) << 24;
  return record;
}

CatalogueRecordBytes EncodeCatalogueRecord(const CatalogueRecord& record) {
  return {static_cast<std::uint8_t>(record.number),       static_cast<std::uint8_t>(record.number >> 8),
          record.language,
          static_cast<std::uint8_t>(record.length),       static_cast<std::uint8_t>(record.length >> 8),
          static_cast<std::uint8_t>(record.offset),       static_cast<std::uint8_t>(record.offset >> 8),
          static_cast<std::uint8_t>(record.offset >> 16), static_cast<std::uint8_t>(record.offset >> 24)};
}

}  // namespace kv
