#include "scan/compound/compound_document.h"

#include <algorithm>
#include <array>
#include <new>

#include "scan/compound/little_endian.h"

namespace kv {

namespace {

constexpr std::uint32_t kSignature = 0xE011CFD0;  // D0 CF 11 E0
constexpr std::size_t kFatCountPos = 44;
constexpr std::size_t kDirectorySectorPos = 48;
constexpr std::uint64_t kHeaderFatListPos = 76;
constexpr std::uint32_t kHeaderFatListLength = 109;
constexpr std::uint32_t kFatEntriesPerSector = 128;
// Sector numbers above this are markers (end of chain, free, FAT, DIFAT).
constexpr std::uint32_t kMaxRegularSector = 0xFFFFFFFA;

constexpr std::size_t kDirectoryEntrySize = 128;
constexpr std::size_t kDirectoryEntriesCompared = 3;
constexpr std::size_t kEntryStartSectorPos = 116;
// "Word" in UTF-16LE without the last zero byte: it also matches "WordDocument".
constexpr std::array<std::uint8_t, 7> kWordEntryName = {0x57, 0x00, 0x6F, 0x00, 0x72, 0x00, 0x64};

constexpr std::uint16_t kWord6Magic = 0xA5DC;
constexpr std::size_t kTableOffsetPos = 280;
constexpr std::size_t kTableLengthPos = 284;
constexpr std::size_t kFibBytesUsed = 288;

std::uint64_t SectorFileOffset(std::uint32_t sector) {
  return (static_cast<std::uint64_t>(sector) + 1) * CompoundDocument::kSectorSize;
}

}  // namespace

DocumentStatus CompoundDocument::OpenWordDocument(const std::string& path, DocumentAccess access) {
  CloseWordDocument();
  if (!file_.Open(path, access)) return DocumentStatus::CannotOpen;
  return ReadWordDocument();
}

DocumentStatus CompoundDocument::OpenWordDocument(OpenedFile opened) {
  CloseWordDocument();
  if (!file_.Open(std::move(opened))) return DocumentStatus::CannotOpen;
  return ReadWordDocument();
}

void CompoundDocument::CloseWordDocument() {
  file_.Close();
  std::fill(std::begin(header_), std::end(header_), 0);
  sectorsInFile_ = 0;
  directoryPos_ = 0;
  streamStart_ = 0;
  fatCacheEntries_ = 0;
  cachedFatIndex_ = -1;
  fatPos_ = 0;
  chain_.clear();
  chain_.shrink_to_fit();
  chainEnded_ = false;
  tableOffset_ = 0;
  tableLength_ = 0;
  table_ = {};
  tableLoaded_ = false;
  layout_ = {};
  names_ = {};
  currentDescriptor_ = 0;
  macroNumber_ = 0;
  currentNameA_.reset();
  currentNameB_.reset();
  streamSector_ = 0;
  sectorOffset_ = 0;
}

DocumentStatus CompoundDocument::ReadWordDocument() {
  if (file_.ReadAt(0, header_) < kHeaderSize || LoadLe32(header_, 0) != kSignature) return DocumentStatus::NotWordDocument;
  const std::uint64_t size = file_.Size();
  sectorsInFile_ = size > kSectorSize ? (size - kSectorSize + kSectorSize - 1) / kSectorSize : 0;
  directoryPos_ = SectorFileOffset(LoadLe32(header_, kDirectorySectorPos));

  const auto start = FindWordDocumentEntry();
  if (!start) return DocumentStatus::NotWordDocument;
  streamStart_ = *start;

  // Only the first 288 bytes of the file information block are used; a block
  // cut shorter has no table position to offer.
  std::array<std::uint8_t, kFibBytesUsed> fib{};
  if (file_.ReadAt(SectorFileOffset(streamStart_), fib) < fib.size() || LoadLe16(fib, 0) != kWord6Magic) {
    return DocumentStatus::NotWordDocument;
  }
  tableOffset_ = LoadLe32(fib, kTableOffsetPos);
  tableLength_ = LoadLe32(fib, kTableLengthPos);
  if (tableLength_ < kMinTableLength || size < tableLength_) return DocumentStatus::BadTableLength;

  try {
    table_ = std::vector<std::uint8_t>(tableLength_);
  } catch (const std::bad_alloc&) {
    return DocumentStatus::NotWordDocument;
  }
  SetStreamPos(tableOffset_);
  if (ReadStream(table_) < table_.size()) return DocumentStatus::NotWordDocument;

  const auto layout = ParseCommandTable(table_);
  if (!layout) return DocumentStatus::NotWordDocument;
  layout_ = *layout;
  names_ = MacroNameIndex(table_, layout_);
  currentDescriptor_ = layout_.FirstDescriptor;
  macroNumber_ = 0;
  tableLoaded_ = true;
  return DocumentStatus::Opened;
}

std::optional<std::uint32_t> CompoundDocument::FindWordDocumentEntry() {
  std::array<std::uint8_t, kDirectoryEntrySize> entry{};
  for (std::size_t i = 0; i < kDirectoryEntriesCompared; ++i) {
    if (file_.ReadAt(directoryPos_ + i * kDirectoryEntrySize, entry) < entry.size()) return std::nullopt;
    if (std::equal(kWordEntryName.begin(), kWordEntryName.end(), entry.begin())) {
      return LoadLe32(entry, kEntryStartSectorPos);
    }
  }
  return std::nullopt;
}

bool CompoundDocument::LoadFatSector(std::uint32_t index) {
  cachedFatIndex_ = -1;
  fatCacheEntries_ = 0;
  std::array<std::uint8_t, 4> number{};
  if (file_.ReadAt(kHeaderFatListPos + 4u * index, number) < number.size()) return false;
  const std::uint32_t fatSector = LoadLe32(number, 0);
  if (fatSector > kMaxRegularSector) return false;
  fatPos_ = SectorFileOffset(fatSector);
  std::array<std::uint8_t, kSectorSize> bytes{};
  const std::size_t got = file_.ReadAt(fatPos_, bytes);
  fatCacheEntries_ = got / 4;
  for (std::size_t i = 0; i < fatCacheEntries_; ++i) fatCache_[i] = LoadLe32(bytes, 4 * i);
  if (fatCacheEntries_ == 0) return false;
  cachedFatIndex_ = index;
  return true;
}

// The FAT sectors that can be reached are those the header lists (109 at most)
// and counts; a sector whose FAT entry lies beyond them ends the chain.
std::optional<std::uint32_t> CompoundDocument::NextSector(std::uint32_t sector) {
  const std::uint32_t index = sector / kFatEntriesPerSector;
  const std::uint32_t fatSectors = std::min(LoadLe32(header_, kFatCountPos), kHeaderFatListLength);
  if (index >= fatSectors) return std::nullopt;
  if (index != cachedFatIndex_ && !LoadFatSector(index)) return std::nullopt;
  const std::size_t slot = sector % kFatEntriesPerSector;
  if (slot >= fatCacheEntries_) return std::nullopt;
  return fatCache_[slot];
}

// A chain longer than the sectors the file holds, or than the sectors the
// reachable FAT describes (plus the last one, which needs no successor), must
// visit one twice: that bound is what stops a looping chain.
std::optional<std::uint32_t> CompoundDocument::StreamSectorAt(std::uint64_t indexInStream) {
  const std::uint64_t fatSectors = std::min(LoadLe32(header_, kFatCountPos), kHeaderFatListLength);
  const std::uint64_t longestChain = std::min(sectorsInFile_, fatSectors * kFatEntriesPerSector + 1);
  if (!file_.IsOpen() || indexInStream >= longestChain) return std::nullopt;
  while (chain_.size() <= indexInStream) {
    if (chainEnded_) return std::nullopt;
    const auto sector = chain_.empty() ? std::optional<std::uint32_t>(streamStart_) : NextSector(chain_.back());
    if (!sector || *sector > kMaxRegularSector) {
      chainEnded_ = true;
      return std::nullopt;
    }
    chain_.push_back(*sector);
  }
  return chain_[indexInStream];
}

std::optional<std::uint64_t> CompoundDocument::MapStreamOffset(std::uint64_t offset) {
  const auto sector = StreamSectorAt(offset / kSectorSize);
  if (!sector) return std::nullopt;
  return SectorFileOffset(*sector) + offset % kSectorSize;
}

void CompoundDocument::SetStreamPos(std::uint64_t offset) {
  streamSector_ = offset / kSectorSize;
  sectorOffset_ = static_cast<std::uint32_t>(offset % kSectorSize);
}

template <typename Move>
std::size_t CompoundDocument::TransferAlongChain(std::size_t length, Move move) {
  std::size_t done = 0;
  while (done < length) {
    const auto sector = StreamSectorAt(streamSector_);
    if (!sector) break;
    const std::size_t chunk = std::min<std::size_t>(length - done, kSectorSize - sectorOffset_);
    const std::size_t moved = move(SectorFileOffset(*sector) + sectorOffset_, done, chunk);
    done += moved;
    if (moved < chunk) break;
    sectorOffset_ = 0;
    ++streamSector_;
  }
  return done;
}

std::size_t CompoundDocument::ReadStream(std::span<std::uint8_t> buffer) {
  return TransferAlongChain(buffer.size(), [&](std::uint64_t at, std::size_t from, std::size_t count) {
    return file_.ReadAt(at, buffer.subspan(from, count));
  });
}

std::size_t CompoundDocument::WriteStream(std::span<const std::uint8_t> data) {
  return TransferAlongChain(data.size(), [&](std::uint64_t at, std::size_t from, std::size_t count) {
    return file_.WriteAt(at, data.subspan(from, count));
  });
}

NextMacroResult CompoundDocument::NextMacro() {
  if (!tableLoaded_) return NextMacroResult::NoNextMacro;
  // The walk ends at the document's own count: marked descriptors beyond it
  // are no macros of the document, and a table that holds more of them than
  // it counts must not make the walk longer than the count promised.
  if (macroNumber_ + 1 >= layout_.MacroCount) return NextMacroResult::NoNextMacro;
  const auto next = NextMacroDescriptor(table_, currentDescriptor_);
  if (!next) return NextMacroResult::NoNextMacro;
  ++macroNumber_;
  currentDescriptor_ = *next;
  currentNameA_.reset();
  currentNameB_.reset();
  return NextMacroResult::Moved;
}

void CompoundDocument::FindMacroNames() {
  currentNameA_.reset();
  currentNameB_.reset();
  if (!tableLoaded_) return;
  const auto entries = names_.Find(CurrentMacro().NameId);
  if (!entries) return;
  currentNameA_ = entries->A;
  currentNameB_ = entries->B;
}

MacroDescriptor CompoundDocument::CurrentMacro() const {
  if (!tableLoaded_) return {};
  return ReadMacroDescriptor(table_, currentDescriptor_).value_or(MacroDescriptor{});
}

std::span<std::uint8_t> CompoundDocument::CurrentMacroName() {
  if (!currentNameB_) return {};
  return std::span<std::uint8_t>(table_).subspan(currentNameB_->TextPosition(), currentNameB_->Length);
}

std::span<std::uint8_t> CompoundDocument::CurrentFirstListText() {
  if (!currentNameA_) return {};
  return std::span<std::uint8_t>(table_).subspan(currentNameA_->TextPosition(), currentNameA_->Length);
}

std::size_t CompoundDocument::ReadFile(std::uint64_t offset, std::span<std::uint8_t> buffer) const {
  return file_.ReadAt(offset, buffer);
}

}  // namespace kv
