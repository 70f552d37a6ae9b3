#pragma once
// The message catalogue "langua.ge" is a flat run of 9-byte index records followed
// by the texts; it has no header and no record count, so a reader walks the
// records from offset 0 and a writer puts the texts after the last record.
//
//   offset 0  2 bytes  message number (1 to 65535)
//   offset 2  1 byte   language number (1 Italiano ... 5 Español)
//   offset 3  2 bytes  length of the text in bytes
//   offset 5  4 bytes  offset of the text from the start of the file
//
// All numbers are little-endian. A text is `length` bytes of the Windows ANSI code
// page (1252), not terminated; the records of one message number are adjacent.

#include <array>
#include <cstddef>
#include <cstdint>

namespace kv {

using MessageNumber = std::uint16_t;

inline constexpr std::size_t kCatalogueRecordSize = 9;

struct CatalogueRecord {
  MessageNumber number = 0;
  std::uint8_t language = 0;
  std::uint16_t length = 0;
  std::uint32_t offset = 0;
};

using CatalogueRecordBytes = std::array<std::uint8_t, kCatalogueRecordSize>;

CatalogueRecord DecodeCatalogueRecord(const CatalogueRecordBytes& bytes);
CatalogueRecordBytes EncodeCatalogueRecord(const CatalogueRecord& record);

}  // namespace kv
