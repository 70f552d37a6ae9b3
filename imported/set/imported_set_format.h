#pragma once
// The imported-set file, as the builder writes it and the reader maps it.
// Everything is little-endian (the file is made on the machine that reads
// it) and every section starts at a multiple of 8 bytes, so that the reader
// can use the records where they lie.
//
//   Header             at offset 0
//   SectionEntry[n]    directly after it (n = Header::sectionCount)
//   sections           anywhere after the table, each inside the file
//
// A section missing from the table is empty. Names and hash records never
// hold a file offset, only positions inside their own section, so each
// section can be checked on its own.

#include <bit>
#include <cstdint>

#include "imported/body/body_signature.h"
#include "imported/digest/digest_type.h"

namespace kv::kvi {

static_assert(std::endian::native == std::endian::little, "the imported-set file is little-endian");

inline constexpr char kMagic[8] = {'K', 'V', 'I', 'S', 'E', 'T', '\r', '\n'};
inline constexpr std::uint32_t kVersion = 1;
inline constexpr std::uint32_t kMaxSections = 256;

struct Header {
  char magic[8];
  std::uint32_t version;
  std::uint32_t sectionCount;
  std::int64_t importTime;  // seconds since the epoch
  std::uint64_t fileHashes;
  std::uint64_t sectionHashes;
  std::uint64_t allowedHashes;
  std::uint64_t bodies;
};
static_assert(sizeof(Header) == 56);

struct SectionEntry {
  std::uint32_t id;
  std::uint32_t reserved;
  std::uint64_t offset;
  std::uint64_t length;
};
static_assert(sizeof(SectionEntry) == 24);

// The kinds of hash signature.
enum class HashKind : std::uint32_t { File = 0, Section = 1, Allowed = 2 };
inline constexpr std::uint32_t kHashKindCount = 3;

// Section ids.
inline constexpr std::uint32_t kNames = 1;    // each name: u16 length, the bytes; a name number is its offset here
inline constexpr std::uint32_t kOrigins = 2;  // u32 count, then each: u32 length, the bytes
// One directory and one record section for each kind and digest type.
inline constexpr std::uint32_t HashDirectoryId(HashKind kind, DigestType type) {
  return 16 + static_cast<std::uint32_t>(kind) * 4 + static_cast<std::uint32_t>(type);
}
inline constexpr std::uint32_t HashRecordsId(HashKind kind, DigestType type) {
  return 48 + static_cast<std::uint32_t>(kind) * 4 + static_cast<std::uint32_t>(type);
}
inline constexpr std::uint32_t kBodySignatures = 80;  // BodyRecord[]
inline constexpr std::uint32_t kBodyCode = 81;        // the elements of every body (body_code.h)
inline constexpr std::uint32_t BodyKeysId(BodyAnchor anchor) { return 84 + static_cast<std::uint32_t>(anchor); }

// The hash directory: one entry for each size that has records (kAnySize
// last), sorted by size. The records of a size are sorted by digest; each is
// the digest's bytes followed by a u32 name number (the allowed hashes' is 0).
struct SizeEntry {
  std::uint64_t size;
  std::uint32_t firstRecord;
  std::uint32_t recordCount;
};
static_assert(sizeof(SizeEntry) == 16);
inline constexpr std::size_t HashRecordSize(DigestType type) { return DigestLength(type) + 4; }

// A body signature. The match starts at the anchor's point (0, the entry
// point, the file's size) plus `relativeStart` .. `relativeStart + shift`;
// its key lies keyDistanceMin .. keyDistanceMax bytes after that start.
struct BodyRecord {
  std::uint32_t name;
  std::uint8_t target;  // BodyTarget
  std::uint8_t anchor;  // BodyAnchor
  std::uint16_t elementCount;
  std::int32_t relativeStart;
  std::uint32_t shift;
  std::uint32_t codeOffset;  // into kBodyCode
  std::uint32_t codeLength;
  std::uint32_t keyDistanceMin;
  std::uint32_t keyDistanceMax;
};
static_assert(sizeof(BodyRecord) == 32);

// The key table of one anchor: the signatures grouped by the first two bytes
// of their key (as a little-endian u16, the "bucket"), so that one look-up at
// each window position finds the only signatures that can start near it.
//   KeyTableHeader, KeySlot[slotCount], KeyEntry[entryCount]
// The slots are an open-addressed table of the occupied buckets (slotCount a
// power of two, at most half full, probed linearly from KeySlotOf), each
// pointing at its run of entries. Two bitmaps answer most positions alone:
// `occupied` by the bucket (8 KiB, stays in the first-level cache), then
// `filter` by the first three key bytes (KeyFilterBit; 128 KiB), in which a
// two-byte key sets the bits of every third byte.
inline constexpr std::size_t kKeyBuckets = 65536;
inline constexpr std::size_t kKeyFilterBits = std::size_t{1} << 20;
inline constexpr std::uint32_t KeyFilterBit(std::uint8_t first, std::uint8_t second, std::uint8_t third) {
  const std::uint32_t bytes = first | (std::uint32_t{second} << 8) | (std::uint32_t{third} << 16);
  return (bytes * 0x9E3779B1u) >> 12;
}
struct KeyTableHeader {
  std::int64_t reachLow;   // key positions relative to the anchor's point
  std::int64_t reachHigh;  // worth looking at: reachLow .. reachHigh
  std::uint32_t slotCount;
  std::uint32_t entryCount;
  std::uint64_t occupied[kKeyBuckets / 64];  // bit set: the bucket holds entries
  std::uint64_t filter[kKeyFilterBits / 64];  // bit set: a key may start with these three bytes
};
struct KeySlot {
  std::uint32_t bucketPlusOne;  // 0: a free slot
  std::uint32_t firstEntry;
  std::uint32_t entryCount;
};
inline constexpr std::uint32_t KeySlotOf(std::uint32_t bucket, std::uint32_t slotCount) {
  return (bucket * 0x9E3779B1u) & (slotCount - 1);
}
struct KeyEntry {
  std::uint8_t key[4];  // the key's bytes (the first two are the bucket's)
  std::uint32_t keyLength;
  std::uint32_t signature;  // index into kBodySignatures
};
static_assert(sizeof(KeyEntry) == 12 && sizeof(KeySlot) == 12);

}  // namespace kv::kvi
