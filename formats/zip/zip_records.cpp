#include "formats/zip/zip_records.h"

namespace kv {
namespace {

// Reads little-endian fields one after the other; the record sizes are fixed
// at compile time, so every position read here lies inside the span.
class FieldReader {
 public:
  explicit FieldReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::uint16_t Word() {
    const auto value = static_cast<std::uint16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
    pos_ += 2;
    return value;
  }

  std::uint32_t Long() {
    const std::uint32_t low = Word();
    const std::uint32_t high = Word();
    return low | (high << 16);
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

}  // namespace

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

}  // namespace kv
