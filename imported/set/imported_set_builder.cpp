/*
 * The builder gathers hash and body signatures in memory, then Write turns them into one set file.
 * Parts holds the interned names, a packed hash list for each kind and digest type, the body
 * entries, the names to ignore and the source. Write resolves the ignored names to name numbers,
 * then writes the names, the origins, the records and size directory of each kind and type, and
 * the body code, records and key tables. Last, it commits the header with the counts. Write
 * releases the lists as it goes, so it can run once.
 */
#include "imported/set/imported_set_builder.h"

#include <algorithm>
#include <tuple>
#include <unordered_set>

#include "imported/body/body_code.h"
#include "imported/set/hash_list.h"
#include "imported/set/imported_set_format.h"
#include "imported/set/name_arena.h"
#include "imported/set/set_file_writer.h"

namespace kv {
namespace {

// The allowed hashes have neither name nor origin.
constexpr std::uint16_t kNoOrigin = UINT16_MAX;
// An empty name is replaced by this one, so every signature has a readable name, and interning
// gives all unnamed signatures the same number.
constexpr std::string_view kNoName = "(no name)";

// The record is filled by AddBody except codeOffset and codeLength, which WriteBodies sets once
// the kept bodies are known. The key feeds the key tables, and origin is only used for the ignored
// and duplicate counts.
struct BodyEntry {
  kvi::BodyRecord record{};
  std::vector<std::uint8_t> code;
  BodyKey key;
  std::uint16_t origin = 0;

  // This is both the sort key and the duplicate test. Two bodies are duplicates when anchor,
  // target, start, shift, encoded code and name number all match.
  auto Order() const {
    return std::tie(record.anchor, record.target, record.relativeStart, record.shift, code, record.name);
  }
};

// There is one list per HashKind, indexed by the kind's numeric value.
template <std::size_t N>
struct HashesOfKind {
  HashList<N> byKind[kvi::kHashKindCount];
};

}  // namespace

struct ImportedSetBuilder::Parts {
  NameArena names;
  HashesOfKind<16> md5;
  HashesOfKind<20> sha1;
  HashesOfKind<32> sha256;
  std::vector<BodyEntry> bodies;
  std::vector<std::string> ignoredNames;
  ImportedSetSource source;

  // Dispatches to the list whose digest length matches the type (16, 20 or 32 bytes).
  void AddHash(kvi::HashKind kind, DigestType type, std::span<const std::uint8_t> digest, std::uint64_t size,
               std::uint32_t name, std::uint16_t origin) {
    const auto k = static_cast<std::size_t>(kind);
    switch (type) {
      case DigestType::Md5:
        return md5.byKind[k].Add(digest, size, name, origin);
      case DigestType::Sha1:
        return sha1.byKind[k].Add(digest, size, name, origin);
      case DigestType::Sha256:
        return sha256.byKind[k].Add(digest, size, name, origin);
    }
  }

  std::uint32_t Name(std::string_view name) { return names.Intern(name.empty() ? kNoName : name); }
};

ImportedSetBuilder::ImportedSetBuilder() : parts_(std::make_unique<Parts>()) {}
ImportedSetBuilder::~ImportedSetBuilder() = default;

void ImportedSetBuilder::AddFileHash(DigestType type, std::span<const std::uint8_t> digest, std::uint64_t size,
                                     std::string_view name, std::uint16_t origin) {
  parts_->AddHash(kvi::HashKind::File, type, digest, size, parts_->Name(name), origin);
}

void ImportedSetBuilder::AddSectionHash(DigestType type, std::span<const std::uint8_t> digest,
                                        std::uint64_t sectionSize, std::string_view name, std::uint16_t origin) {
  parts_->AddHash(kvi::HashKind::Section, type, digest, sectionSize, parts_->Name(name), origin);
}

void ImportedSetBuilder::AddAllowedHash(DigestType type, std::span<const std::uint8_t> digest, std::uint64_t size) {
  // Allowed hashes get name 0 and kNoOrigin, so WriteHashes neither counts them nor drops them by
  // name.
  parts_->AddHash(kvi::HashKind::Allowed, type, digest, size, 0, kNoOrigin);
}

void ImportedSetBuilder::AddBody(const BodySignature& signature, std::string_view name, std::uint16_t origin) {
  // The caller checked; a signature the matcher cannot run safely must never
  // reach the file all the same.
  if (BodyRefusal(signature)) return;
  BodyEntry entry;
  entry.key = *ChooseBodyKey(signature.elements);
  entry.code = EncodeBodyElements(signature.elements);
  entry.origin = origin;
  kvi::BodyRecord& record = entry.record;
  record.name = parts_->Name(name);
  record.target = static_cast<std::uint8_t>(signature.target);
  record.anchor = static_cast<std::uint8_t>(signature.anchor);
  record.elementCount = static_cast<std::uint16_t>(signature.elements.size());
  // For EndOfFile the offset is stored negated, so the start is always the anchor's point plus
  // relativeStart. For example, offset 100 in a 1000-byte file gives -100, so the start is 900.
  record.relativeStart =
      static_cast<std::int32_t>(signature.anchor == BodyAnchor::EndOfFile ? -signature.offset : signature.offset);
  record.shift = signature.shift;
  record.keyDistanceMin = entry.key.distanceMin;
  record.keyDistanceMax = entry.key.distanceMax;
  parts_->bodies.push_back(std::move(entry));
}

void ImportedSetBuilder::IgnoreName(std::string_view name) { parts_->ignoredNames.emplace_back(name); }

void ImportedSetBuilder::SetSource(ImportedSetSource source) { parts_->source = std::move(source); }

namespace {

using NameSet = std::unordered_set<std::uint32_t>;

// Writes the hashes of one kind and type: the records, then their size
// directory, each in one pass over the sorted hashes (the directory is not
// kept: it may hold millions of sizes). Returns how many were written.
template <std::size_t N>
std::uint64_t WriteHashes(SetFileWriter& out, HashList<N>& list, kvi::HashKind kind, DigestType type,
                          const NameSet& ignored, ImportedSetBuilder::WriteResult& result) {
  // An empty list writes no section, and the reader takes a missing section as empty.
  if (list.hashes.Empty()) return 0;
  // Sorting puts equal sizes together for the directory and makes duplicates neighbours for the
  // previous-hash test.
  list.Sort();
  // Calls `keep` for each hash that goes into the file, in order; counts the others.
  auto eachKept = [&](bool count, auto&& keep) {
    const PackedHash<N>* previous = nullptr;
    for (const PackedHash<N>& hash : list.hashes) {
      // Copies: the packed fields may not be bound to references.
      const std::uint32_t name = hash.name;
      const std::uint16_t origin = hash.origin;
      // Only the first of the two passes counts, so each ignored or duplicate hash is counted
      // once.
      const bool counted = count && origin != kNoOrigin;
      // Name number 0 is also the offset of the first interned name, so the kind test stops
      // allowed hashes from being dropped when that name is ignored.
      if (ignored.contains(name) && kind != kvi::HashKind::Allowed) {
        if (counted) ++result.ignored[origin];
        continue;
      }
      // `previous` is the last kept hash, so an ignored hash between two equal ones does not stop
      // the second from being treated as a duplicate.
      if (previous != nullptr && SameSignature(*previous, hash)) {
        if (counted) ++result.duplicates[origin];
        continue;
      }
      previous = &hash;
      keep(hash, name);
    }
  };
  std::uint32_t written = 0;
  out.BeginSection(kvi::HashRecordsId(kind, type));
  eachKept(true, [&](const PackedHash<N>& hash, std::uint32_t name) {
    out.Put(std::span(hash.digest, N));
    out.PutValue(name);
    ++written;
  });
  out.EndSection();

  out.BeginSection(kvi::HashDirectoryId(kind, type));
  // The directory entry is size, first record, record count. Kept sizes 10, 10, 20 give {10,0,2}
  // then {20,2,1}. Both passes keep the same hashes, so `index` matches the record positions.
  kvi::SizeEntry entry{0, 0, 0};
  std::uint32_t index = 0;
  eachKept(false, [&](const PackedHash<N>& hash, std::uint32_t) {
    if (entry.recordCount != 0 && entry.size != hash.size) {
      out.PutValue(entry);
      entry = {hash.size, index, 0};
    }
    entry.size = hash.size;
    ++entry.recordCount;
    ++index;
  });
  if (entry.recordCount != 0) out.PutValue(entry);
  out.EndSection();
  // Nothing more is needed of them: give the memory back before the next sort.
  list.hashes.Release();
  return written;
}

// Builds one anchor's table. `signature` is the body's position in `bodies`, which is also its
// position in the kBodySignatures section.
void WriteKeyTable(SetFileWriter& out, BodyAnchor anchor, const std::vector<BodyEntry>& bodies) {
  std::vector<std::pair<std::uint16_t, kvi::KeyEntry>> keys;
  // The header is allocated on the heap because it carries the 8 KiB and 128 KiB bitmaps.
  auto table = std::make_unique<kvi::KeyTableHeader>();
  // The reach starts inverted so the first body's values replace it. An anchor with no bodies
  // writes nothing.
  table->reachLow = INT64_MAX;
  table->reachHigh = INT64_MIN;
  for (std::uint32_t index = 0; index < bodies.size(); ++index) {
    const BodyEntry& body = bodies[index];
    if (body.record.anchor != static_cast<std::uint8_t>(anchor)) continue;
    kvi::KeyEntry entry{};
    std::copy(body.key.bytes.begin(), body.key.bytes.end(), entry.key);
    entry.keyLength = body.key.length;
    entry.signature = index;
    // The bucket is the first two key bytes read little-endian: 0x4D, 0x5A gives 0x5A4D.
    keys.emplace_back(static_cast<std::uint16_t>(body.key.bytes[0] | (body.key.bytes[1] << 8)), entry);
    // The start can slide by up to `shift`, so only the high end adds it. relativeStart -100,
    // shift 8 and distances 4..20 give a reach of -96..-72.
    table->reachLow = std::min<std::int64_t>(table->reachLow, std::int64_t{body.record.relativeStart} + body.key.distanceMin);
    table->reachHigh = std::max<std::int64_t>(
        table->reachHigh, std::int64_t{body.record.relativeStart} + body.record.shift + body.key.distanceMax);
  }
  if (keys.empty()) return;
  // A stable sort keeps the entries of one bucket in signature order.
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<kvi::KeySlot> runs;
  for (std::uint32_t index = 0; index < keys.size(); ++index) {
    const std::uint16_t bucket = keys[index].first;
    table->occupied[bucket / 64] |= std::uint64_t{1} << (bucket % 64);
    const kvi::KeyEntry& key = keys[index].second;
    for (unsigned third = 0; third < 256; ++third) {
      // A key shorter than three bytes sets the bit for all 256 possible third bytes, because any
      // byte may follow it.
      if (key.keyLength >= 3 && third != key.key[2]) continue;
      const std::uint32_t bit = kvi::KeyFilterBit(key.key[0], key.key[1], static_cast<std::uint8_t>(third));
      table->filter[bit / 64] |= std::uint64_t{1} << (bit % 64);
    }
    // The keys are sorted by bucket, so each bucket forms one run that starts at its first entry's
    // index.
    if (runs.empty() || runs.back().bucketPlusOne != bucket + 1u) runs.push_back({bucket + 1u, index, 0});
    ++runs.back().entryCount;
  }
  // slotCount is a power of two, at least 16 and at least twice the run count, so the table is at
  // most half full. For example, 20 runs give 64 slots.
  std::uint32_t slotCount = 16;
  while (slotCount < 2 * runs.size()) slotCount *= 2;
  std::vector<kvi::KeySlot> slots(slotCount, kvi::KeySlot{0, 0, 0});
  for (const kvi::KeySlot& run : runs) {
    std::uint32_t slot = kvi::KeySlotOf(run.bucketPlusOne - 1, slotCount);
    while (slots[slot].bucketPlusOne != 0) slot = (slot + 1) & (slotCount - 1);
    slots[slot] = run;
  }
  table->slotCount = slotCount;
  table->entryCount = static_cast<std::uint32_t>(keys.size());
  out.BeginSection(kvi::BodyKeysId(anchor));
  out.PutValue(*table);
  out.Put(std::span(reinterpret_cast<const std::uint8_t*>(slots.data()), slots.size() * sizeof(kvi::KeySlot)));
  for (const auto& key : keys) out.PutValue(key.second);
  out.EndSection();
}

std::uint64_t WriteBodies(SetFileWriter& out, std::vector<BodyEntry>& bodies, const NameSet& ignored,
                          ImportedSetBuilder::WriteResult& result) {
  // Sorting by Order makes duplicates neighbours and groups the bodies by anchor.
  std::stable_sort(bodies.begin(), bodies.end(),
                   [](const BodyEntry& a, const BodyEntry& b) { return a.Order() < b.Order(); });
  std::vector<BodyEntry> kept;
  for (BodyEntry& body : bodies) {
    // The ignore test comes first, so an ignored body is counted only as ignored, never as a
    // duplicate.
    if (ignored.contains(body.record.name)) {
      ++result.ignored[body.origin];
    } else if (!kept.empty() && kept.back().Order() == body.Order()) {
      ++result.duplicates[body.origin];
    } else {
      kept.push_back(std::move(body));
    }
  }
  // The entries were moved out of `bodies`; clearing it frees the vector.
  bodies.clear();
  if (kept.empty()) return 0;
  out.BeginSection(kvi::kBodyCode);
  // codeOffset is a position inside the kBodyCode section, so the section can be checked on its
  // own.
  std::uint32_t codeAt = 0;
  for (BodyEntry& body : kept) {
    body.record.codeOffset = codeAt;
    body.record.codeLength = static_cast<std::uint32_t>(body.code.size());
    codeAt += body.record.codeLength;
    out.Put(body.code);
  }
  out.EndSection();
  out.BeginSection(kvi::kBodySignatures);
  // The records are written in kept order, the order the key tables' signature indices refer to.
  for (const BodyEntry& body : kept) out.PutValue(body.record);
  out.EndSection();
  for (BodyAnchor anchor : {BodyAnchor::Head, BodyAnchor::EntryPoint, BodyAnchor::EndOfFile})
    WriteKeyTable(out, anchor, kept);
  return kept.size();
}

// The section holds a u32 count, then for each origin a u32 length and its bytes.
void WriteOrigins(SetFileWriter& out, const std::vector<std::string>& origins) {
  out.BeginSection(kvi::kOrigins);
  out.PutValue(static_cast<std::uint32_t>(origins.size()));
  for (const std::string& origin : origins) {
    out.PutValue(static_cast<std::uint32_t>(origin.size()));
    out.Put(std::span(reinterpret_cast<const std::uint8_t*>(origin.data()), origin.size()));
  }
  out.EndSection();
}

}  // namespace

ImportedSetBuilder::WriteResult ImportedSetBuilder::Write(const std::string& folder) {
  WriteResult result;
  NameSet ignored;
  for (const std::string& name : parts_->ignoredNames)
    if (auto number = parts_->names.Find(name)) ignored.insert(*number);
  // The name index is only needed by Find, so it is dropped to free memory before the large sorts.
  parts_->names.DropIndex();

  SetFileWriter out(folder, kImportedSetFileName);
  // Names, origins, 2 for each kind and type, the bodies' code, records and key tables.
  out.Begin(2 + 2 * kvi::kHashKindCount * kDigestTypeCount + 2 + 3);
  out.BeginSection(kvi::kNames);
  out.Put(parts_->names.Bytes());
  out.EndSection();
  WriteOrigins(out, parts_->source.origins);

  std::uint64_t counts[kvi::kHashKindCount] = {};
  for (std::uint32_t k = 0; k < kvi::kHashKindCount; ++k) {
    const auto kind = static_cast<kvi::HashKind>(k);
    counts[k] += WriteHashes(out, parts_->md5.byKind[k], kind, DigestType::Md5, ignored, result);
    counts[k] += WriteHashes(out, parts_->sha1.byKind[k], kind, DigestType::Sha1, ignored, result);
    counts[k] += WriteHashes(out, parts_->sha256.byKind[k], kind, DigestType::Sha256, ignored, result);
  }
  kvi::Header header{};
  // The counts are known only after ignoring and removing duplicates, so the header is built last
  // and given to Commit.
  header.bodies = WriteBodies(out, parts_->bodies, ignored, result);
  header.importTime = parts_->source.importTime;
  header.fileHashes = counts[static_cast<std::size_t>(kvi::HashKind::File)];
  header.sectionHashes = counts[static_cast<std::size_t>(kvi::HashKind::Section)];
  header.allowedHashes = counts[static_cast<std::size_t>(kvi::HashKind::Allowed)];
  out.Commit(header);
  // The ignored and duplicate counts stay filled even when the writer reports an error.
  result.error = out.Error();
  return result;
}

}  // namespace kv
