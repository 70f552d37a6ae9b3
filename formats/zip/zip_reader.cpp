#include "formats/zip/zip_reader.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "platform/files/file_reads.h"

namespace kv {
namespace {

// The end record is looked for in this many bytes at the end of the file, so
// an archive comment of up to 2048 - 22 bytes is passed over.
constexpr std::uint64_t kEndSearchSize = 2048;

// The central directory is read ahead in blocks of this size: an archive of
// tens of thousands of small entries then costs one read per block, not two
// per entry.
constexpr std::size_t kDirectoryBlockSize = 65536;

// Reads `into` from the central directory at `pos`, through the entry's
// block of the directory.
bool ReadDirectory(ZipEntry& entry, std::uint64_t pos, std::span<std::uint8_t> into) {
  std::vector<std::uint8_t>& block = entry.DirectoryBlock;
  const bool held = pos >= entry.DirectoryBlockPos && pos - entry.DirectoryBlockPos <= block.size() &&
                    into.size() <= block.size() - (pos - entry.DirectoryBlockPos);
  if (!held) {
    if (pos >= entry.ArchiveSize) return false;
    const std::uint64_t wanted = std::max<std::uint64_t>(into.size(), kDirectoryBlockSize);
    block.resize(static_cast<std::size_t>(std::min(wanted, entry.ArchiveSize - pos)));
    block.resize(ReadAt(entry.Archive.Get(), pos, block).Count);
    entry.DirectoryBlockPos = pos;
    if (into.size() > block.size()) return false;
  }
  std::copy_n(block.begin() + static_cast<std::ptrdiff_t>(pos - entry.DirectoryBlockPos), into.size(), into.begin());
  return true;
}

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
bool FindEndRecord(ZipEntry& entry, std::uint64_t& at) {
  const std::uint64_t size = entry.ArchiveSize;
  at = size - kZipEndRecordSize;
  if (ReadEndRecordAt(entry, at, entry.EndRecord) && entry.EndRecord.Signature == kZipEndSignature) {
    return true;
  }
  const std::uint64_t tailStart = size - std::min(size, kEndSearchSize);
  std::vector<std::uint8_t> tail(static_cast<std::size_t>(size - tailStart));
  if (!ReadExactlyAt(entry.Archive.Get(), tailStart, tail)) return false;
  for (std::size_t i = 0; i + kZipEndRecordSize <= tail.size(); ++i) {
    if (SignatureAt(tail, i) == kZipEndSignature) {
      at = tailStart + i;
      return ReadEndRecordAt(entry, at, entry.EndRecord);
    }
  }
  return false;
}

// The ZIP64 end record, when a locator just before the end record points at
// one; nothing for an archive without (the numbers of the end record hold).
std::optional<std::pair<Zip64EndRecord, std::uint64_t>> FindZip64EndRecord(const ZipEntry& entry,
                                                                           std::uint64_t endRecordAt) {
  if (endRecordAt < kZip64LocatorSize) return std::nullopt;
  std::array<std::uint8_t, kZip64LocatorSize> locatorBytes{};
  if (!ReadExactlyAt(entry.Archive.Get(), endRecordAt - kZip64LocatorSize, locatorBytes)) return std::nullopt;
  const Zip64Locator locator = DecodeZip64Locator(locatorBytes);
  if (locator.Signature != kZip64LocatorSignature) return std::nullopt;
  const std::uint64_t at = locator.EndRecordOffset;
  if (at > endRecordAt - kZip64LocatorSize || endRecordAt - kZip64LocatorSize - at < kZip64EndRecordSize) {
    return std::nullopt;
  }
  std::array<std::uint8_t, kZip64EndRecordSize> bytes{};
  if (!ReadExactlyAt(entry.Archive.Get(), at, bytes)) return std::nullopt;
  const Zip64EndRecord record = DecodeZip64EndRecord(bytes);
  if (record.Signature != kZip64EndSignature) return std::nullopt;
  return std::pair{record, at};
}

// Where the walk starts and ends, and how many members the archive claims.
// The directory ends where its size says, but never past the record that
// follows it.
void PlaceDirectory(ZipEntry& entry, std::uint64_t endRecordAt) {
  std::uint64_t offset = entry.EndRecord.DirectoryOffset;
  std::uint64_t size = entry.EndRecord.DirectorySize;
  std::uint64_t limit = endRecordAt;
  entry.PromisedMembers = entry.EndRecord.EntriesOnDisk;
  if (const auto zip64 = FindZip64EndRecord(entry, endRecordAt)) {
    offset = zip64->first.DirectoryOffset;
    size = zip64->first.DirectorySize;
    limit = zip64->second;
    entry.PromisedMembers = zip64->first.EntriesOnDisk;
  }
  entry.DirectoryPos = offset;
  entry.DirectoryEnd = offset < limit ? offset + std::min(size, limit - offset) : offset;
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
  const std::uint64_t at = entry.Sizes.LocalHeaderOffset;
  // The header and the name the central directory leads us to expect, in one
  // read; a name of another length is read on its own.
  std::vector<std::uint8_t>& bytes = entry.LocalBlock;
  bytes.resize(kZipLocalHeaderSize + entry.Central.NameLength);
  const TransferCount header = ReadAt(entry.Archive.Get(), at, bytes);
  const bool whole = header.Count >= kZipLocalHeaderSize;
  entry.Local = whole ? DecodeLocalHeader(std::span(bytes).first<kZipLocalHeaderSize>()) : ZipLocalHeader{};
  const std::size_t nameLength = entry.Local.NameLength;
  if (whole && header.Count >= kZipLocalHeaderSize + nameLength) {
    entry.Name.assign(bytes.begin() + kZipLocalHeaderSize, bytes.begin() + kZipLocalHeaderSize + nameLength);
  } else {
    entry.Name.assign(nameLength, '\0');
    auto* name = reinterpret_cast<std::uint8_t*>(entry.Name.data());
    if (!ReadExactlyAt(entry.Archive.Get(), at + kZipLocalHeaderSize, {name, entry.Name.size()})) {
      entry.Name.clear();
    }
  }
  entry.DataPos = at + kZipLocalHeaderSize + entry.Local.NameLength + entry.Local.ExtraLength;
  if ((header.Error && !whole) || entry.DataPos < at) entry.DataPos = entry.ArchiveSize;
}

// Reads the central header at DirectoryPos and the member's local header.
void EnterMember(ZipEntry& entry) {
  entry.BytesOut = 0;
  std::array<std::uint8_t, kZipCentralHeaderSize> bytes{};
  if (!ReadDirectory(entry, entry.DirectoryPos, bytes)) {
    entry.Status = ZipStatus::BadArchive;
    return;
  }
  entry.Central = DecodeCentralHeader(bytes);
  if (entry.Central.Signature != kZipCentralSignature) {
    entry.Status = ZipStatus::BadArchive;
    return;
  }
  // The name and the extra field follow the header; the extra field may hold
  // the member's ZIP64 numbers. A header whose name or extra field the file
  // does not hold is as broken as one with a bad signature.
  std::vector<std::uint8_t> variable(std::size_t{entry.Central.NameLength} + entry.Central.ExtraLength);
  if (!ReadDirectory(entry, entry.DirectoryPos + kZipCentralHeaderSize, variable)) {
    entry.Status = ZipStatus::BadArchive;
    return;
  }
  ++entry.MembersVisited;
  entry.CentralName.assign(variable.begin(), variable.begin() + entry.Central.NameLength);
  entry.Sizes = MemberNumbers(entry.Central, std::span(variable).subspan(entry.Central.NameLength));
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
  entry.Sizes = {};
  entry.Local = {};
  entry.EndRecord = {};
  entry.PromisedMembers = 0;
  entry.MembersVisited = 0;
  entry.BytesOut = 0;
  if (!archive.Ok()) {
    entry.Status = ZipStatus::CannotOpen;
    return;
  }
  entry.Archive = std::move(archive.File);
  entry.ArchiveSize = archive.Size;
  if (entry.ArchiveSize <= kZipEndRecordSize) {
    entry.Status = ZipStatus::TooSmall;
  } else if (std::uint64_t endRecordAt = 0; !FindEndRecord(entry, endRecordAt)) {
    entry.Status = ZipStatus::BadArchive;
  } else {
    PlaceDirectory(entry, endRecordAt);
    EnterMember(entry);
  }
  if (entry.Status != ZipStatus::Ok) {
    const ZipStatus status = entry.Status;
    ZipClose(entry);
    entry.Status = status;
  }
}

void ZipNext(ZipEntry& entry) {
  if (entry.Status != ZipStatus::Ok) {
    entry.Status = ZipStatus::NoMoreMembers;
    return;
  }
  entry.Name.clear();
  entry.CentralName.clear();
  entry.DirectoryPos += kZipCentralHeaderSize + entry.Central.NameLength +
                        entry.Central.ExtraLength + entry.Central.CommentLength;
  if (entry.DirectoryPos >= entry.DirectoryEnd) {
    entry.Status = ZipStatus::NoMoreMembers;
    return;
  }
  EnterMember(entry);
}

bool ZipHeadersAgree(const ZipEntry& entry) {
  return entry.Local.Signature == kZipLocalSignature && entry.Local.Method == entry.Central.Method &&
         entry.Name == entry.CentralName;
}

bool ZipCountAgrees(const ZipEntry& entry) { return entry.MembersVisited == entry.PromisedMembers; }

void ZipClose(ZipEntry& entry) {
  entry.Archive.Reset();
  entry.ArchiveSize = 0;
  entry.Name.clear();
  entry.Name.shrink_to_fit();
  entry.CentralName.clear();
  entry.CentralName.shrink_to_fit();
  entry.DirectoryBlock.clear();
  entry.DirectoryBlock.shrink_to_fit();
  entry.DirectoryBlockPos = 0;
  entry.LocalBlock.clear();
  entry.LocalBlock.shrink_to_fit();
  entry.WholeMember.reset();
  if (entry.Status == ZipStatus::Ok) entry.Status = ZipStatus::NoMoreMembers;
}

}  // namespace kv
