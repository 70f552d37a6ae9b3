/*
 * Builds ZIP archives in memory for tests. ZipWriter gathers member specs through Add, AddStored
 * and AddDeflated. Build writes each local header and its data in order, collects the matching
 * central directory entries in a separate buffer, and then appends that directory and the end
 * record. Optional fields on a spec, and on the writer itself, replace any computed size, offset,
 * count, method, name or signature, so a test can build inconsistent archives. The helpers write
 * little-endian fields, make raw deflate data with zlib, build a ZIP64 extra field and save bytes
 * to a file.
 */
#include "tests/zip/writer/zip_writer.h"

#include <fstream>
#include <stdexcept>

#include <zlib.h>

namespace kv::test {
namespace {

// Writes the low byte first and keeps only the low 16 bits; 0x1234 becomes 34 12.
void Put16(Bytes& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(Bytes& out, std::uint32_t value) {
  // Writes the low half first, so 0x04034B50 comes out as 50 4B 03 04.
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

void PutBytes(Bytes& out, std::span<const std::uint8_t> bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

void PutText(Bytes& out, std::string_view text) { PutBytes(out, ToBytes(text)); }

std::uint32_t Crc(std::span<const std::uint8_t> data) {
  // crc32 with a null buffer returns its initial value, which then seeds the real run.
  uLong crc = crc32(0, nullptr, 0);
  // zlib takes at most uInt bytes per call; test data stays far below that.
  crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
  return static_cast<std::uint32_t>(crc);
}

constexpr std::uint32_t kDosTime = 0x5A210000;  // some fixed date, so builds repeat

}  // namespace

// Copies one byte per character.
Bytes ToBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes RawDeflate(std::span<const std::uint8_t> data, int level) {
  z_stream zs{};
  // Negative window bits make raw deflate, with no zlib header or trailer, which is the form a ZIP
  // member's data takes.
  if (deflateInit2(&zs, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  // deflateBound gives the worst-case output size, so a single Z_FINISH call can finish the
  // stream; the buffer is then trimmed to total_out.
  Bytes out(deflateBound(&zs, static_cast<uLong>(data.size())));
  zs.next_in = const_cast<Bytef*>(data.data());
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate did not finish");
  return out;
}

// Method is left at the spec's default, so the data is stored as given.
ZipWriter& ZipWriter::AddStored(std::string name, Bytes data) {
  ZipMemberSpec member;
  member.Name = std::move(name);
  member.Data = std::move(data);
  return Add(std::move(member));
}

ZipWriter& ZipWriter::AddDeflated(std::string name, Bytes data) {
  ZipMemberSpec member;
  member.Name = std::move(name);
  member.Data = std::move(data);
  member.Method = 8;
  return Add(std::move(member));
}

ZipWriter& ZipWriter::Add(ZipMemberSpec member) {
  members_.push_back(std::move(member));
  return *this;
}

Bytes ZipWriter::Build() const {
  Bytes out;
  Bytes directory;
  for (const ZipMemberSpec& m : members_) {
    // RawData, when set, is written as it is, whatever Method says. Sizes and CRC still come from
    // Data, so a member with only RawData reports size 0 and the CRC of no bytes unless a size
    // field is overridden.
    const Bytes stored = m.RawData ? *m.RawData : m.Method == 8 ? RawDeflate(m.Data) : m.Data;
    const auto storedSize = static_cast<std::uint32_t>(stored.size());
    const auto size = static_cast<std::uint32_t>(m.Data.size());
    const std::uint32_t crc = Crc(m.Data);
    // The offset of this member's local header is the output length before it is written, and the
    // central entry points back to it.
    const auto localOffset = static_cast<std::uint32_t>(out.size());

    Put32(out, 0x04034B50);
    Put16(out, 20);  // version needed
    Put16(out, m.Flags);
    Put16(out, m.Method);
    Put32(out, kDosTime);
    Put32(out, crc);
    // The local sizes can be overridden apart from the central ones, so the two headers can
    // disagree.
    Put32(out, m.LocalCompressedSize.value_or(storedSize));
    Put32(out, m.LocalUncompressedSize.value_or(size));
    Put16(out, static_cast<std::uint32_t>(m.Name.size()));
    Put16(out, static_cast<std::uint32_t>(m.LocalExtra.size()));
    PutText(out, m.Name);
    PutBytes(out, m.LocalExtra);
    PutBytes(out, stored);

    const std::string& centralName = m.CentralName ? *m.CentralName : m.Name;
    // The signature comes from the spec, so a test can give a central entry a wrong one.
    Put32(directory, m.CentralSignature);
    Put16(directory, 20);  // made by
    Put16(directory, 20);  // needed
    Put16(directory, m.Flags);
    Put16(directory, m.CentralMethod.value_or(m.Method));
    Put32(directory, kDosTime);
    Put32(directory, crc);
    Put32(directory, m.CentralCompressedSize.value_or(storedSize));
    Put32(directory, m.CentralUncompressedSize.value_or(size));
    Put16(directory, static_cast<std::uint32_t>(centralName.size()));
    Put16(directory, static_cast<std::uint32_t>(m.CentralExtra.size()));
    Put16(directory, static_cast<std::uint32_t>(m.CentralComment.size()));
    Put16(directory, 0);  // disk start
    Put16(directory, 0);  // internal attributes
    Put32(directory, 0);  // external attributes
    Put32(directory, m.LocalHeaderOffset.value_or(localOffset));
    PutText(directory, centralName);
    PutBytes(directory, m.CentralExtra);
    PutText(directory, m.CentralComment);
  }
  // The directory starts right after the last member's data.
  const auto directoryOffset = static_cast<std::uint32_t>(out.size());
  PutBytes(out, directory);

  // The count is truncated to 16 bits and written twice, for this disk and for the whole archive.
  const std::uint16_t entries = EntryCount.value_or(static_cast<std::uint16_t>(members_.size()));
  Put32(out, 0x06054B50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, entries);
  Put16(out, entries);
  Put32(out, static_cast<std::uint32_t>(directory.size()));
  Put32(out, DirectoryOffset.value_or(directoryOffset));
  // The stated comment length can differ from the comment bytes that are actually written.
  Put16(out, CommentLength.value_or(static_cast<std::uint16_t>(Comment.size())));
  PutText(out, Comment);
  return out;
}

// The field is id 0x0001, then its data length of 8 bytes per value, then each value low 32 bits
// first; two values make 20 bytes.
Bytes Zip64Extra(std::initializer_list<std::uint64_t> values) {
  Bytes out;
  Put16(out, 0x0001);
  Put16(out, static_cast<std::uint32_t>(values.size() * 8));
  for (const std::uint64_t value : values) {
    Put32(out, static_cast<std::uint32_t>(value));
    Put32(out, static_cast<std::uint32_t>(value >> 32));
  }
  return out;
}

void WriteFileBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // The stream is closed before it is checked, so a write that fails on flushing is also caught.
  file.close();
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace kv::test
