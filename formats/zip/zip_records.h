#pragma once
// The three fixed-size records of a ZIP archive that the reader looks at.
//
// A ZIP archive ends with an end-of-central-directory record that points at the
// central directory: one header per member, each giving the member's sizes and
// the offset of its local header. The local header sits just before the
// member's data and repeats the name; its name and extra lengths decide where
// the data starts. All numbers are little-endian. Each record is decoded from
// exactly its own number of bytes, so a short read can never be mistaken for a
// record: the caller reads the full size first or gives up.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace kv {

inline constexpr std::uint32_t kZipEndSignature = 0x06054B50;      // "PK" 5 6
inline constexpr std::uint32_t kZipCentralSignature = 0x02014B50;  // "PK" 1 2
inline constexpr std::uint32_t kZipLocalSignature = 0x04034B50;    // "PK" 3 4
inline constexpr std::uint32_t kZip64EndSignature = 0x06064B50;    // "PK" 6 6
inline constexpr std::uint32_t kZip64LocatorSignature = 0x07064B50;  // "PK" 6 7

inline constexpr std::size_t kZipEndRecordSize = 22;
inline constexpr std::size_t kZipCentralHeaderSize = 46;
inline constexpr std::size_t kZipLocalHeaderSize = 30;
inline constexpr std::size_t kZip64EndRecordSize = 56;  // without its extensible data
inline constexpr std::size_t kZip64LocatorSize = 20;

// Bit 0 of the general-purpose flags: the member is encrypted.
inline constexpr std::uint16_t kZipFlagEncrypted = 0x0001;
// A 16- or 32-bit field at its largest value: the ZIP64 record holds the number.
inline constexpr std::uint16_t kZip64Count = 0xFFFF;
inline constexpr std::uint32_t kZip64Value = 0xFFFFFFFF;

struct ZipEndRecord {
  std::uint32_t Signature = 0;
  std::uint16_t DiskNumber = 0;
  std::uint16_t DirectoryDisk = 0;
  std::uint16_t EntriesOnDisk = 0;  // counts down as the members are visited
  std::uint16_t TotalEntries = 0;
  std::uint32_t DirectorySize = 0;
  std::uint32_t DirectoryOffset = 0;
  std::uint16_t CommentLength = 0;
};

struct ZipCentralHeader {
  std::uint32_t Signature = 0;
  std::uint16_t VersionMadeBy = 0;
  std::uint16_t VersionNeeded = 0;
  std::uint16_t Flags = 0;
  std::uint16_t Method = 0;
  std::uint32_t DateTime = 0;
  std::uint32_t Crc32 = 0;
  std::uint32_t CompressedSize = 0;
  std::uint32_t UncompressedSize = 0;
  std::uint16_t NameLength = 0;
  std::uint16_t ExtraLength = 0;
  std::uint16_t CommentLength = 0;
  std::uint16_t DiskStart = 0;
  std::uint16_t InternalAttributes = 0;
  std::uint32_t ExternalAttributes = 0;
  std::uint32_t LocalHeaderOffset = 0;
};

struct ZipLocalHeader {
  std::uint32_t Signature = 0;
  std::uint16_t VersionNeeded = 0;
  std::uint16_t Flags = 0;
  std::uint16_t Method = 0;  // 0 stored; anything else is handed to the inflater
  std::uint32_t DateTime = 0;
  std::uint32_t Crc32 = 0;
  std::uint32_t CompressedSize = 0;
  std::uint32_t UncompressedSize = 0;
  std::uint16_t NameLength = 0;
  std::uint16_t ExtraLength = 0;
};

// The ZIP64 end record (written by Info-ZIP's zip -fz, and by any writer for
// archives beyond 4 GiB or 65,535 members) and its locator, which sits just
// before the end record and points at it.
struct Zip64EndRecord {
  std::uint32_t Signature = 0;
  std::uint64_t EntriesOnDisk = 0;
  std::uint64_t TotalEntries = 0;
  std::uint64_t DirectorySize = 0;
  std::uint64_t DirectoryOffset = 0;
};

struct Zip64Locator {
  std::uint32_t Signature = 0;
  std::uint64_t EndRecordOffset = 0;
};

// The 64-bit numbers of a central header, from its ZIP64 extra field (id 1)
// where a 32-bit field holds 0xFFFFFFFF. The extra field holds only those
// numbers, in this order; a field it does not reach stays as it was.
struct ZipMemberNumbers {
  std::uint64_t UncompressedSize = 0;
  std::uint64_t CompressedSize = 0;
  std::uint64_t LocalHeaderOffset = 0;
};
ZipMemberNumbers MemberNumbers(const ZipCentralHeader& header, std::span<const std::uint8_t> extra);

ZipEndRecord DecodeEndRecord(std::span<const std::uint8_t, kZipEndRecordSize> bytes);
ZipCentralHeader DecodeCentralHeader(std::span<const std::uint8_t, kZipCentralHeaderSize> bytes);
ZipLocalHeader DecodeLocalHeader(std::span<const std::uint8_t, kZipLocalHeaderSize> bytes);
Zip64EndRecord DecodeZip64EndRecord(std::span<const std::uint8_t, kZip64EndRecordSize> bytes);
Zip64Locator DecodeZip64Locator(std::span<const std::uint8_t, kZip64LocatorSize> bytes);

}  // namespace kv
