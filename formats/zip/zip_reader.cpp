#include "formats/zip/zip_reader.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/files/file_reads.h"

namespace kv {
namespace {

// The end record is looked for in this many bytes at the end of the file, so
// an archive comment of up to 2048 - 22 bytes is passed over.
constexpr std::uint64_t kEndSearchSize = 2048;

std::uint32_t SignatureAt(const std::vector<std::uint8_t>& bytes, std::size_t pos) {
  return static_cast<std::uint32_t>(bytes[pos]) | static_cast<std::uint32_t>(bytes[pos + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[pos + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[pos + 3]) << 24;
}

bool ReadEndRecordAt(const ZipEntry& entry, std::uint64_t pos, ZipEndRecord& record) {
  std::array<std::uint8_t, kZipEndRecordSize> bytes{};
  if (!ReadExactlyAt(entry.Archive.Get(), pos, bytes)) return false;
  record = DecodeEndRecord(bytes);
  return true;
}

// The record is taken from the last 22 bytes when they hold it; otherwise the
// first signature in the tail wins. Only places where a whole record fits are
// looked at: a signature closer to the end than 22 bytes cannot start one.
bool FindEndRecord(ZipEntry& entry) {
  const std::uint64_t size = entry.ArchiveSize;
  if (ReadEndRecordAt(entry, size - kZipEndRecordSize, entry.EndRecord) &&
      entry.EndRecord.Signature == kZipEndSignature) {
    return true;
  }
  const std::uint64_t tailStart = size - std::min(size, kEndSearchSize);
  std::vector<std::uint8_t> tail(static_cast<std::size_t>(size - tailStart));
  if (!ReadExactlyAt(entry.Archive.Get(), tailStart, tail)) return false;
  for (std::size_t i = 0; i + kZipEndRecordSize <= tail.size(); ++i) {
    if (SignatureAt(tail, i) == kZipEndSignature) {
      return ReadEndRecordAt(entry, tailStart + i, entry.EndRecord);
    }
  }
  return false;
}

// Reads the local header and the name of the member that Central points at. A
// header or name that lies (partly) past the end of the file leaves what could
// not be read empty; DataPos then lies past the end too, so the member decodes
// to nothing.
//
// A header that cannot be read because the disk fails is different: the data
// after it is there, but not where an empty header says. DataPos is then put
// at the end of the file, so that the member decodes to nothing instead of to
// its header bytes taken as stored data.
void ReadLocalHeader(ZipEntry& entry) {
  const std::uint64_t at = entry.Central.LocalHeaderOffset;
  std::array<std::uint8_t, kZipLocalHeaderSize> bytes{};
  const TransferCount header = ReadAt(entry.Archive.Get(), at, bytes);
  entry.Local = header.Count == bytes.size() ? DecodeLocalHeader(bytes) : ZipLocalHeader{};
  entry.Name.assign(entry.Local.NameLength, '\0');
  auto* name = reinterpret_cast<std::uint8_t*>(entry.Name.data());
  if (!ReadExactlyAt(entry.Archive.Get(), at + kZipLocalHeaderSize, {name, entry.Name.size()})) {
    entry.Name.clear();
  }
  entry.DataPos = at + kZipLocalHeaderSize + entry.Local.NameLength + entry.Local.ExtraLength;
  if (header.Error) entry.DataPos = entry.ArchiveSize;
}

// Reads the central header at DirectoryPos and the member's local header.
void EnterMember(ZipEntry& entry) {
  entry.BytesOut = 0;
  std::array<std::uint8_t, kZipCentralHeaderSize> bytes{};
  if (!ReadExactlyAt(entry.Archive.Get(), entry.DirectoryPos, bytes)) {
    entry.Status = ZipStatus::BadArchive;
    return;
  }
  entry.Central = DecodeCentralHeader(bytes);
  if (entry.Central.Signature != kZipCentralSignature) {
    entry.Status = ZipStatus::BadArchive;
    return;
  }
  ReadLocalHeader(entry);
  // An end record that claims no entries still lets the first member be seen;
  // the count must not wrap round and promise 65535 more.
  if (entry.EndRecord.EntriesOnDisk > 0) --entry.EndRecord.EntriesOnDisk;
  entry.Status = ZipStatus::Ok;
}

}  // namespace

ZipEntry::~ZipEntry() { ZipClose(*this); }

void ZipOpen(const std::filesystem::path& path, ZipEntry& entry) { ZipOpen(OpenForReading(path), entry); }

void ZipOpen(OpenedFile archive, ZipEntry& entry) {
  ZipClose(entry);
  entry.Central = {};
  entry.Local = {};
  entry.EndRecord = {};
  entry.BytesOut = 0;
  if (!archive.Ok()) {
    entry.Status = ZipStatus::CannotOpen;
    return;
  }
  entry.Archive = std::move(archive.File);
  entry.ArchiveSize = archive.Size;
  if (entry.ArchiveSize <= kZipEndRecordSize) {
    entry.Status = ZipStatus::TooSmall;
  } else if (!FindEndRecord(entry)) {
    entry.Status = ZipStatus::BadArchive;
  } else {
    entry.DirectoryPos = entry.EndRecord.DirectoryOffset;
    EnterMember(entry);
  }
  if (entry.Status != ZipStatus::Ok) {
    const ZipStatus status = entry.Status;
    ZipClose(entry);
    entry.Status = status;
  }
}

void ZipNext(ZipEntry& entry) {
  if (entry.Status != ZipStatus::Ok || entry.EndRecord.EntriesOnDisk == 0) {
    entry.Status = ZipStatus::NoMoreMembers;
    return;
  }
  entry.Name.clear();
  entry.DirectoryPos += kZipCentralHeaderSize + entry.Central.NameLength +
                        entry.Central.ExtraLength + entry.Central.CommentLength;
  EnterMember(entry);
}

void ZipClose(ZipEntry& entry) {
  entry.Archive.Reset();
  entry.ArchiveSize = 0;
  entry.Name.clear();
  entry.Name.shrink_to_fit();
  if (entry.Status == ZipStatus::Ok) entry.Status = ZipStatus::NoMoreMembers;
}

}  // namespace kv
