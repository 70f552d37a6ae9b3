/*
 * Maps an imported set file read-only and answers every lookup straight from the mapped bytes.
 * Load checks the header and the section table, points each hash table, key table and the name,
 * body and code spans at their sections, and copies the origins out; the Mapping owns the mapping
 * for the life of the set. A hash lookup finds the size in a sorted directory, then
 * binary-searches that size's records by digest, and looks again under kAnySize. Body matching
 * scans the head, entry and end windows through the key table of each anchor, and one step budget
 * is shared across all three.
 */
#include "imported/set/imported_set.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>

#include "imported/body/body_code.h"
#include "imported/set/imported_set_format.h"
#include "platform/files/file_reads.h"

namespace kv {
namespace {

// What a lookup answers when a damaged file's name number leads nowhere.
constexpr std::string_view kDamagedName = "Imported.DamagedName";

// One hash kind and digest type. The directory lists sizes in ascending order, each with the range
// of records it owns, and each record is recordSize bytes: the digest followed by a 32-bit name
// number.
struct HashTable {
  std::span<const kvi::SizeEntry> directory;
  std::span<const std::uint8_t> records;
  std::size_t recordSize = 0;
  // A zero record size marks a table whose records section was not found; it then yields no
  // records instead of dividing by zero.
  std::size_t RecordCount() const { return recordSize == 0 ? 0 : records.size() / recordSize; }
};

// An open-addressed table that maps a two-byte bucket to a run of key entries. Load requires a
// power-of-two slot count, which lets the probe wrap with a mask.
struct KeyTable {
  const kvi::KeyTableHeader* header = nullptr;
  std::span<const kvi::KeySlot> slots;
  std::span<const kvi::KeyEntry> entries;

  // The entries of `bucket`; none when the table holds none (or is damaged).
  std::span<const kvi::KeyEntry> Bucket(std::uint32_t bucket) const {
    const std::size_t count = slots.size();
    std::uint32_t slot = kvi::KeySlotOf(bucket, static_cast<std::uint32_t>(count));
    // The probe is linear from the bucket's home slot. An empty slot, one with bucketPlusOne zero,
    // ends the search, and each slot is visited at most once, so a full table without the bucket
    // also ends.
    for (std::size_t probe = 0; probe < count; ++probe, slot = (slot + 1) & (count - 1)) {
      const kvi::KeySlot& found = slots[slot];
      if (found.bucketPlusOne == 0) return {};
      if (found.bucketPlusOne != bucket + 1) continue;
      // A slot whose entry range runs past the entries is treated as absent.
      if (found.firstEntry > entries.size() || entries.size() - found.firstEntry < found.entryCount) return {};
      return entries.subspan(found.firstEntry, found.entryCount);
    }
    return {};
  }
};

// Any trailing bytes that do not fill a whole T are dropped: 45 bytes viewed as 8-byte records
// give 5.
template <typename T>
std::span<const T> ViewAs(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const T*>(bytes.data()), bytes.size() / sizeof(T)};
}

}  // namespace

struct ImportedSet::Mapping {
  // MAP_FAILED, not null, marks that nothing is mapped, so the destructor unmaps only what mmap
  // returned.
  void* base = MAP_FAILED;
  std::size_t length = 0;
  std::span<const std::uint8_t> names;
  // Indexed by kind, then digest type; a table whose sections are absent stays empty.
  HashTable hashes[kvi::kHashKindCount][kDigestTypeCount];
  std::span<const kvi::BodyRecord> bodies;
  std::span<const std::uint8_t> code;
  // Indexed by BodyAnchor; a null header means that anchor has no keys.
  KeyTable keys[3];
  // Bit (1 << anchor) is set for each anchor whose key table loaded.
  std::uint8_t anchors = 0;

  ~Mapping() {
    if (base != MAP_FAILED) ::munmap(base, length);
  }

  std::span<const std::uint8_t> Bytes() const { return {static_cast<const std::uint8_t*>(base), length}; }

  const HashTable& Table(kvi::HashKind kind, DigestType type) const {
    return hashes[static_cast<std::size_t>(kind)][static_cast<std::size_t>(type)];
  }

  // A name number is a byte offset into the names section, where a two-byte little-endian length
  // precedes the text. For example, bytes 05 00 followed by five letters at offset 10 give those
  // letters. A zero length, or a length running past the section, gives kDamagedName.
  std::string_view Name(std::uint32_t number) const {
    if (number >= names.size() || names.size() - number < 2) return kDamagedName;
    const std::size_t length = names[number] | (std::size_t{names[number + 1]} << 8);
    if (length == 0 || names.size() - number - 2 < length) return kDamagedName;
    return {reinterpret_cast<const char*>(names.data() + number + 2), length};
  }

  // The records of `size` exactly, bounds-checked.
  std::span<const std::uint8_t> RecordsOf(const HashTable& table, std::uint64_t size) const {
    // A binary search over the sorted directory; only an exact size counts.
    const auto found = std::lower_bound(table.directory.begin(), table.directory.end(), size,
                                        [](const kvi::SizeEntry& entry, std::uint64_t s) { return entry.size < s; });
    if (found == table.directory.end() || found->size != size) return {};
    const std::size_t count = table.RecordCount();
    // A directory entry naming records beyond the records section yields none.
    if (found->firstRecord > count || count - found->firstRecord < found->recordCount) return {};
    return table.records.subspan(std::size_t{found->firstRecord} * table.recordSize,
                                 std::size_t{found->recordCount} * table.recordSize);
  }

  // A digest type is wanted when its table has records of this size, or when the directory's last
  // entry is kAnySize. For example, an MD5 table holding only any-size entries makes every size
  // want MD5.
  DigestTypes TypesOf(kvi::HashKind kind, std::uint64_t size) const {
    DigestTypes types = 0;
    for (std::size_t t = 0; t < kDigestTypeCount; ++t) {
      const HashTable& table = hashes[static_cast<std::size_t>(kind)][t];
      if (table.directory.empty()) continue;
      if (table.directory.back().size == kAnySize || !RecordsOf(table, size).empty()) types |= DigestTypes(1u << t);
    }
    return types;
  }

  // The name number of the record holding `digest` under `size` or any size.
  std::optional<std::uint32_t> Find(kvi::HashKind kind, DigestType type, std::uint64_t size,
                                    std::span<const std::uint8_t> digest) const {
    const HashTable& table = Table(kind, type);
    const std::size_t length = DigestLength(type);
    if (digest.size() != length || table.recordSize == 0) return std::nullopt;
    // The search looks first under the exact size, then under kAnySize. The binary search compares
    // only the leading digest bytes of each record.
    for (const std::uint64_t under : {size, kAnySize}) {
      const auto records = RecordsOf(table, under);
      std::size_t low = 0, high = records.size() / table.recordSize;
      while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        const std::uint8_t* record = records.data() + middle * table.recordSize;
        const int order = std::memcmp(record, digest.data(), length);
        if (order == 0) {
          std::uint32_t name;
          // The name number follows the digest; it is copied out because a record start may not be
          // aligned for a 32-bit read.
          std::memcpy(&name, record + length, sizeof name);
          return name;
        }
        if (order < 0)
          low = middle + 1;
        else
          high = middle;
      }
      // When the size asked for is already kAnySize, a second pass would only repeat the first.
      if (size == kAnySize) break;
    }
    return std::nullopt;
  }

  std::string_view MatchAnchor(BodyAnchor anchor, std::span<const std::uint8_t> window, std::uint64_t windowOffset,
                               std::uint64_t point, bool portableExecutable, BodyMatchBudget& budget) const;
};

// Each window position within the key table's reach of the anchor's point is tried as a bucket of
// two bytes, and is rejected early by the occupied bitmap and a three-byte filter bit. Each key in
// the bucket is compared, and its body code is tried at every start the key allows. The first body
// that matches gives its name, and each key tried costs one step of the shared budget.
std::string_view ImportedSet::Mapping::MatchAnchor(BodyAnchor anchor, std::span<const std::uint8_t> window,
                                                   std::uint64_t windowOffset, std::uint64_t point,
                                                   bool portableExecutable, BodyMatchBudget& budget) const {
  const KeyTable& table = keys[static_cast<std::size_t>(anchor)];
  if (table.header == nullptr || window.size() < 2) return {};
  const kvi::KeyTableHeader& header = *table.header;
  // Signed positions: a key may lie before the anchor's point.
  const auto base = static_cast<std::int64_t>(windowOffset);
  const auto at = static_cast<std::int64_t>(point);
  // The reach is clamped to ±2^40 so that adding it to the point cannot overflow, and the
  // positions stay inside the window with room for the two bucket bytes. For a window at offset
  // 1000 of 4096 bytes, point 1200 and reach -300 to 500, positions run from 1000 to 1700.
  const std::int64_t first = std::max(base, at + std::max<std::int64_t>(header.reachLow, -(INT64_C(1) << 40)));
  const std::int64_t last =
      std::min(base + static_cast<std::int64_t>(window.size()) - 2, at + std::min<std::int64_t>(header.reachHigh, INT64_C(1) << 40));
  for (std::int64_t position = first; position <= last && !budget.Spent(); ++position) {
    const auto index = static_cast<std::size_t>(position - base);
    // The bucket is the two bytes at the position, read little-endian.
    const std::uint16_t bucket = static_cast<std::uint16_t>(window[index] | (window[index + 1] << 8));
    if ((header.occupied[bucket / 64] & (std::uint64_t{1} << (bucket % 64))) == 0) continue;
    // The filter needs a third byte, so at the window's last pair it is skipped and the bucket
    // alone decides.
    if (index + 2 < window.size()) {
      const std::uint32_t bit = kvi::KeyFilterBit(window[index], window[index + 1], window[index + 2]);
      if ((header.filter[bit / 64] & (std::uint64_t{1} << (bit % 64))) == 0) continue;
    }
    for (const kvi::KeyEntry& key : table.Bucket(bucket)) {
      if (budget.Spent()) return {};
      --budget.steps;
      // A key that is shorter than two bytes, longer than the limit, runs past the window, differs
      // from the bytes, or names a body that does not exist is skipped.
      if (key.keyLength < 2 || key.keyLength > kMaxBodyKeyLength || window.size() - index < key.keyLength ||
          std::memcmp(key.key, window.data() + index, key.keyLength) != 0 || key.signature >= bodies.size())
        continue;
      const kvi::BodyRecord& body = bodies[key.signature];
      // A key found under one anchor matches only bodies made for that anchor, and a body for PE
      // files needs a PE file.
      if (body.anchor != static_cast<std::uint8_t>(anchor)) continue;
      if (body.target == static_cast<std::uint8_t>(BodyTarget::PortableExecutable) && !portableExecutable) continue;
      if (body.codeOffset > code.size() || code.size() - body.codeOffset < body.codeLength) continue;
      const auto bodyCode = code.subspan(body.codeOffset, body.codeLength);
      // Starts run from the body's relative start up to shift bytes later, limited so that the key
      // lies keyDistanceMin to keyDistanceMax bytes after the start, and never before the window.
      // With point 1200, relativeStart 10, shift 4, the key at 1220 and distances 8 to 12, the
      // starts are 1210 to 1212.
      const std::int64_t startLow = std::max({at + body.relativeStart, position - std::int64_t{body.keyDistanceMax}, base});
      const std::int64_t startHigh =
          std::min(at + body.relativeStart + std::int64_t{body.shift}, position - std::int64_t{body.keyDistanceMin});
      for (std::int64_t start = startLow; start <= startHigh; ++start)
        if (MatchBodyCode(bodyCode, window, windowOffset, static_cast<std::uint64_t>(start), budget))
          return Name(body.name);
    }
  }
  return {};
}

ImportedSet::~ImportedSet() = default;

namespace {

// Every format refusal reports invalid_argument, along with a sentence meant for the user.
std::unique_ptr<ImportedSet> Refuse(std::error_code& error, std::string& problem, std::string text) {
  error = std::make_error_code(std::errc::invalid_argument);
  problem = std::move(text);
  return nullptr;
}

}  // namespace

std::unique_ptr<ImportedSet> ImportedSet::Load(const std::string& path, std::error_code& error, std::string& problem) {
  error.clear();
  problem.clear();
  OpenedFile opened = OpenForReading(path);
  if (!opened.Ok()) {
    error = opened.Error;
    problem = error.message();
    return nullptr;
  }
  if (opened.Size < sizeof(kvi::Header)) return Refuse(error, problem, "the file is too short for an imported set");
  // A file above half the address space is refused before mmap is tried.
  if (opened.Size > SIZE_MAX / 2) return Refuse(error, problem, "the file is too large");
  auto mapping = std::make_unique<Mapping>();
  mapping->length = static_cast<std::size_t>(opened.Size);
  // The spans filled below point into this read-only mapping and stay valid while the set lives.
  mapping->base = ::mmap(nullptr, mapping->length, PROT_READ, MAP_PRIVATE, opened.File.Get(), 0);
  if (mapping->base == MAP_FAILED) {
    error = {errno, std::generic_category()};
    problem = error.message();
    return nullptr;
  }
  const auto bytes = mapping->Bytes();
  kvi::Header header;
  // The header is copied out, so its fields are read with no assumption about alignment.
  std::memcpy(&header, bytes.data(), sizeof header);
  if (std::memcmp(header.magic, kvi::kMagic, sizeof header.magic) != 0)
    return Refuse(error, problem, "the file is not an imported set");
  if (header.version != kvi::kVersion)
    return Refuse(error, problem, "the imported set has version " + std::to_string(header.version) + ", not " +
                                      std::to_string(kvi::kVersion) + ": import the databases again");
  // The count is bounded first, then the table must fit after the header; the size is compared by
  // subtraction, so it cannot wrap.
  if (header.sectionCount > kvi::kMaxSections ||
      bytes.size() - sizeof header < std::size_t{header.sectionCount} * sizeof(kvi::SectionEntry))
    return Refuse(error, problem, "the section table lies outside the file");
  const std::uint64_t tableEnd = sizeof header + std::uint64_t{header.sectionCount} * sizeof(kvi::SectionEntry);

  std::span<const std::uint8_t> origins;
  for (std::uint32_t index = 0; index < header.sectionCount; ++index) {
    kvi::SectionEntry entry;
    std::memcpy(&entry, bytes.data() + sizeof header + index * sizeof entry, sizeof entry);
    // A section must start after the table, lie inside the file and start on an 8-byte boundary,
    // which keeps the record views below aligned within the page-aligned mapping. A later section
    // with the same id replaces an earlier one.
    if (entry.offset < tableEnd || entry.offset > bytes.size() || bytes.size() - entry.offset < entry.length ||
        entry.offset % 8 != 0)
      return Refuse(error, problem, "section " + std::to_string(entry.id) + " lies outside the file");
    const auto section = bytes.subspan(entry.offset, entry.length);
    if (entry.id == kvi::kNames) mapping->names = section;
    if (entry.id == kvi::kOrigins) origins = section;
    if (entry.id == kvi::kBodySignatures) mapping->bodies = ViewAs<kvi::BodyRecord>(section);
    if (entry.id == kvi::kBodyCode) mapping->code = section;
    for (std::uint32_t k = 0; k < kvi::kHashKindCount; ++k) {
      for (std::size_t t = 0; t < kDigestTypeCount; ++t) {
        const auto kind = static_cast<kvi::HashKind>(k);
        const auto type = static_cast<DigestType>(t);
        HashTable& table = mapping->hashes[k][t];
        // Each hash table takes its directory and its records from the sections whose ids match
        // its kind and type.
        if (entry.id == kvi::HashDirectoryId(kind, type)) table.directory = ViewAs<kvi::SizeEntry>(section);
        if (entry.id == kvi::HashRecordsId(kind, type)) {
          table.records = section;
          table.recordSize = kvi::HashRecordSize(type);
        }
      }
    }
    for (BodyAnchor anchor : {BodyAnchor::Head, BodyAnchor::EntryPoint, BodyAnchor::EndOfFile}) {
      if (entry.id != kvi::BodyKeysId(anchor)) continue;
      if (section.size() < sizeof(kvi::KeyTableHeader))
        return Refuse(error, problem, "a key table of the bodies is cut short");
      KeyTable& table = mapping->keys[static_cast<std::size_t>(anchor)];
      table.header = reinterpret_cast<const kvi::KeyTableHeader*>(section.data());
      const std::uint64_t slotCount = table.header->slotCount, entryCount = table.header->entryCount;
      const auto rest = section.subspan(sizeof(kvi::KeyTableHeader));
      // The slot count must be a nonzero power of two for the probe mask, and the section's length
      // after the header must match the counts exactly.
      if (slotCount == 0 || (slotCount & (slotCount - 1)) != 0 ||
          rest.size() != (slotCount + entryCount) * sizeof(kvi::KeyEntry))
        return Refuse(error, problem, "a key table of the bodies is damaged");
      table.slots = ViewAs<kvi::KeySlot>(rest.first(slotCount * sizeof(kvi::KeySlot)));
      table.entries = ViewAs<kvi::KeyEntry>(rest.subspan(slotCount * sizeof(kvi::KeySlot)));
      // Only an anchor whose key table passed these checks is counted in `anchors`.
      mapping->anchors |= static_cast<std::uint8_t>(1u << static_cast<unsigned>(anchor));
    }
  }

  auto set = std::unique_ptr<ImportedSet>(new ImportedSet());
  set->counts_ = {header.fileHashes, header.sectionHashes, header.allowedHashes, header.bodies};
  set->source_.importTime = header.importTime;
  // Origins: u32 count, then u32 length and the bytes of each.
  std::size_t at = 0;
  auto readU32 = [&](std::uint32_t& value) {
    if (origins.size() - at < 4) return false;
    std::memcpy(&value, origins.data() + at, 4);
    at += 4;
    return true;
  };
  std::uint32_t count = 0;
  if (readU32(count)) {
    for (std::uint32_t i = 0; i < count; ++i) {
      std::uint32_t length = 0;
      if (!readU32(length) || origins.size() - at < length) break;
      set->source_.origins.emplace_back(reinterpret_cast<const char*>(origins.data() + at), length);
      at += length;
    }
  }
  set->mapping_ = std::move(mapping);
  return set;
}

// A set without a mapping answers nothing: it reports no types, no names, and nothing allowed.
DigestTypes ImportedSet::FileDigestTypes(std::uint64_t size) const {
  return mapping_ ? mapping_->TypesOf(kvi::HashKind::File, size) : 0;
}

std::string_view ImportedSet::FindFileHash(DigestType type, std::uint64_t size,
                                           std::span<const std::uint8_t> digest) const {
  if (!mapping_) return {};
  const auto name = mapping_->Find(kvi::HashKind::File, type, size, digest);
  // A name number that leads nowhere still gives a non-empty name, kDamagedName, so the hit is not
  // lost.
  return name ? mapping_->Name(*name) : std::string_view();
}

DigestTypes ImportedSet::AllowedDigestTypes(std::uint64_t size) const {
  return mapping_ ? mapping_->TypesOf(kvi::HashKind::Allowed, size) : 0;
}

bool ImportedSet::IsAllowed(DigestType type, std::uint64_t size, std::span<const std::uint8_t> digest) const {
  return mapping_ && mapping_->Find(kvi::HashKind::Allowed, type, size, digest).has_value();
}

// True when any digest type has a section-hash directory, whatever sizes it lists.
bool ImportedSet::HasSectionHashes() const {
  if (!mapping_) return false;
  for (const HashTable& table : mapping_->hashes[static_cast<std::size_t>(kvi::HashKind::Section)])
    if (!table.directory.empty()) return true;
  return false;
}

DigestTypes ImportedSet::SectionDigestTypes(std::uint64_t sectionSize) const {
  return mapping_ ? mapping_->TypesOf(kvi::HashKind::Section, sectionSize) : 0;
}

std::string_view ImportedSet::FindSectionHash(DigestType type, std::uint64_t sectionSize,
                                              std::span<const std::uint8_t> digest) const {
  if (!mapping_) return {};
  const auto name = mapping_->Find(kvi::HashKind::Section, type, sectionSize, digest);
  return name ? mapping_->Name(*name) : std::string_view();
}

std::uint8_t ImportedSet::BodyAnchors() const { return mapping_ ? mapping_->anchors : 0; }

// The head is tried first, then the entry window when there is one, then the end window, and the
// first name found is returned. One budget spans all three, so work spent on the head leaves less
// for the others.
std::string_view ImportedSet::MatchBodies(const BodyWindows& windows) const {
  if (!mapping_ || mapping_->anchors == 0) return {};
  BodyMatchBudget budget;
  // The head window starts at file offset 0, and its anchor point is 0.
  if (auto name = mapping_->MatchAnchor(BodyAnchor::Head, windows.head, 0, 0, windows.portableExecutable, budget);
      !name.empty())
    return name;
  if (!windows.entry.empty()) {
    if (auto name = mapping_->MatchAnchor(BodyAnchor::EntryPoint, windows.entry, windows.entryWindowOffset,
                                          windows.entryPoint, windows.portableExecutable, budget);
        !name.empty())
      return name;
  }
  // The end anchor's point is the file's size, and its positions are placed against the tail
  // window's own offset.
  return mapping_->MatchAnchor(BodyAnchor::EndOfFile, windows.tail, windows.tailWindowOffset, windows.fileSize,
                               windows.portableExecutable, budget);
}

}  // namespace kv
