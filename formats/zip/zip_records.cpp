/*
 * Decodes the fixed-size ZIP records from their little-endian bytes into the header's structs, and
 * recovers a central header's 64-bit sizes and offset from its ZIP64 extra block. A private
 * FieldReader walks one record's span from the front, and each decoder calls it in the exact order
 * the fields lie in the record, so moving or dropping a call shifts every later field. The ZIP64
 * end record and locator skip the fields their structs do not keep. MemberNumbers is separate: it
 * scans the variable-length extra field with explicit bounds checks rather than a fixed size.
 */
#include "formats/zip/zip_records.h"

namespace kv {
namespace {

// Reads little-endian fields one after the other; the record sizes are fixed
// at compile time, so every position read here lies inside the span.
class FieldReader {
 public:
  explicit FieldReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::uint16_t Word() {
    // The byte at pos_ is the low one: bytes 0x34, 0x12 give 0x1234.
    const auto value = static_cast<std::uint16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
    pos_ += 2;
    return value;
  }

  std::uint32_t Long() {
    const std::uint32_t low = Word();
    const std::uint32_t high = Word();
    // Two words with the low word first, so four bytes read least significant first.
    return low | (high << 16);
  }

  std::uint64_t Quad() {
    const std::uint64_t low = Long();
    const std::uint64_t high = Long();
    return low | (high << 32);
  }

  void Skip(std::size_t count) { pos_ += count; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

constexpr std::uint16_t kZip64ExtraId = 0x0001;

}  // namespace

ZipMemberNumbers MemberNumbers(const ZipCentralHeader& header, std::span<const std::uint8_t> extra) {
  // Starts from the 32-bit values, so a header without a ZIP64 block, or with an unusable one,
  // keeps them.
  ZipMemberNumbers numbers{header.UncompressedSize, header.CompressedSize, header.LocalHeaderOffset};
  // Blocks of a 16-bit id, a 16-bit length and that many bytes; a block that
  // runs past the field ends the search.
  std::size_t pos = 0;
  // Each block needs four bytes of id and length; a trailing fragment of one to three bytes is
  // ignored.
  while (pos + 4 <= extra.size()) {
    const auto id = static_cast<std::uint16_t>(extra[pos] | (extra[pos + 1] << 8));
    const auto length = static_cast<std::size_t>(extra[pos + 2] | (extra[pos + 3] << 8));
    if (pos + 4 + length > extra.size()) break;
    if (id == kZip64ExtraId) {
      const std::span<const std::uint8_t> data = extra.subspan(pos + 4, length);
      FieldReader in(data);
      std::size_t left = length;
      // Reads eight bytes only for a field whose 32-bit value is the marker and only while eight
      // remain; unmarked fields use no bytes. With CompressedSize and LocalHeaderOffset marked and
      // a 16-byte block, the first eight bytes go to CompressedSize and the next eight to
      // LocalHeaderOffset; with an 8-byte block only CompressedSize changes.
      auto take = [&](std::uint64_t& value, std::uint32_t field) {
        if (field != kZip64Value || left < 8) return;
        value = in.Quad();
        left -= 8;
      };
      take(numbers.UncompressedSize, header.UncompressedSize);
      take(numbers.CompressedSize, header.CompressedSize);
      take(numbers.LocalHeaderOffset, header.LocalHeaderOffset);
      // Only the first ZIP64 block counts; later ones are never looked at.
      break;
    }
    pos += 4 + length;
  }
  return numbers;
}

// 4 + 4 × 2 + 4 + 4 + 2 = 22 bytes, exactly the span's size.
ZipEndRecord DecodeEndRecord(std::span<const std::uint8_t, kZipEndRecordSize> bytes) {
  FieldReader in(bytes);
  ZipEndRecord r;
  r.Signature = in.Long();
  r.DiskNumber = in.Word();
  r.DirectoryDisk = in.Word();
  r.EntriesOnDisk = in.Word();
  r.TotalEntries = in.Word();
  r.DirectorySize = in.Long();
  r.DirectoryOffset = in.Long();
  r.CommentLength = in.Word();
  return r;
}

// 4 + 4 × 2 + 4 × 4 + 5 × 2 + 4 + 4 = 46 bytes.
ZipCentralHeader DecodeCentralHeader(std::span<const std::uint8_t, kZipCentralHeaderSize> bytes) {
  FieldReader in(bytes);
  ZipCentralHeader h;
  h.Signature = in.Long();
  h.VersionMadeBy = in.Word();
  h.VersionNeeded = in.Word();
  h.Flags = in.Word();
  h.Method = in.Word();
  h.DateTime = in.Long();
  h.Crc32 = in.Long();
  h.CompressedSize = in.Long();
  h.UncompressedSize = in.Long();
  h.NameLength = in.Word();
  h.ExtraLength = in.Word();
  h.CommentLength = in.Word();
  h.DiskStart = in.Word();
  h.InternalAttributes = in.Word();
  h.ExternalAttributes = in.Long();
  h.LocalHeaderOffset = in.Long();
  return h;
}

// 4 + 3 × 2 + 4 × 4 + 2 × 2 = 30 bytes.
ZipLocalHeader DecodeLocalHeader(std::span<const std::uint8_t, kZipLocalHeaderSize> bytes) {
  FieldReader in(bytes);
  ZipLocalHeader h;
  h.Signature = in.Long();
  h.VersionNeeded = in.Word();
  h.Flags = in.Word();
  h.Method = in.Word();
  h.DateTime = in.Long();
  h.Crc32 = in.Long();
  h.CompressedSize = in.Long();
  h.UncompressedSize = in.Long();
  h.NameLength = in.Word();
  h.ExtraLength = in.Word();
  return h;
}

// 4 + 20 skipped + 4 × 8 = 56 bytes.
Zip64EndRecord DecodeZip64EndRecord(std::span<const std::uint8_t, kZip64EndRecordSize> bytes) {
  FieldReader in(bytes);
  Zip64EndRecord r;
  r.Signature = in.Long();
  in.Skip(8 + 2 + 2 + 4 + 4);  // record size, versions, disk numbers
  r.EntriesOnDisk = in.Quad();
  r.TotalEntries = in.Quad();
  r.DirectorySize = in.Quad();
  r.DirectoryOffset = in.Quad();
  return r;
}

// Reads 4 + 4 + 8 = 16 of the 20 bytes; the last four are not kept.
Zip64Locator DecodeZip64Locator(std::span<const std::uint8_t, kZip64LocatorSize> bytes) {
  FieldReader in(bytes);
  Zip64Locator r;
  r.Signature = in.Long();
  in.Skip(4);  // the disk that holds the ZIP64 end record
  r.EndRecordOffset = in.Quad();
  return r;
}

}  // namespace kv
