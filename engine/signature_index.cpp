/*
 * Turns the raw index bytes into one flat record vector, with a start and a length for each entry,
 * and for lists 0-255 a 256-bit set of the second bytes some record may accept. List hands out
 * slices of the vector, and ListMayMatch and PrefixMatches let the matcher reject records before
 * any signature is tried. Decode calls Clear first, so it can run again.
 */
#include "engine/signature_index.h"

#include <algorithm>
#include <cstring>

#include "engine/little_endian.h"

namespace kv {

namespace {

constexpr std::uint32_t kRecordSize = 3;
// The two signature forms and the literal run element, as the matcher reads them.
constexpr std::uint8_t kPlainSignature = 1;
constexpr std::uint8_t kEscape = 98;
constexpr std::uint8_t kLastLiteralRun = 100;

// The literal a signature compares first: the bytes of a plain signature, or
// the first element of an element signature when that is a literal run.
void FindPrefix(std::span<const std::uint8_t> area, IndexRecord& record) {
  const std::size_t start = record.SignatureOffset;
  if (start + 1 >= area.size()) return;
  const std::uint8_t form = area[start];
  const std::uint8_t first = area[start + 1];
  std::size_t length = 0;
  if (form == kPlainSignature) {
    length = first;
  } else if (form != 0 && first != 0 && first <= kLastLiteralRun && first != kEscape) {
    length = first;
  }
  // The length is clamped to the four prefix bytes and to the bytes left in the area, so a plain
  // signature of 10 bytes keeps 4. A zero-length run or an escape keeps none, which later matches
  // anything.
  length = std::min({length, record.Prefix.size(), area.size() - (start + 2)});
  std::copy_n(area.begin() + static_cast<std::ptrdiff_t>(start + 2), length, record.Prefix.begin());
  record.PrefixLength = static_cast<std::uint8_t>(length);
}

}  // namespace

void SignatureIndex::Decode(std::span<const std::uint8_t> index, std::span<const std::uint8_t> area) {
  Clear();
  for (std::uint32_t entry = 0; entry < kEntries; ++entry) {
    const std::uint32_t listOffset = ReadLe16(&index[entry * 4]);
    const std::uint32_t recordCount = ReadLe16(&index[entry * 4 + 2]);
    listStart_[entry] = static_cast<std::uint32_t>(records_.size());
    for (std::uint32_t i = 0; i < recordCount; ++i) {
      const std::size_t at = listOffset + std::size_t{i} * kRecordSize;
      // A record cut off by the end of the index ends its list, and the records after it are
      // dropped with it.
      if (at + kRecordSize > index.size()) break;
      IndexRecord record{ReadLe16(&index[at]), index[at + 2]};
      if (record.SignatureOffset >= area.size()) continue;
      FindPrefix(area, record);
      records_.push_back(record);
      if (entry == kEntryPointList) continue;
      auto& bits = secondBytes_[entry];
      // For example, prefixes 55 8B and 55 89 in list 0x55 set bits 0x8B and 0x89, so
      // ListMayMatch(0x55, 0x90) is false. A shorter prefix accepts any second byte, so all bits
      // are set.
      if (record.PrefixLength >= 2) {
        bits[record.Prefix[1] / 64] |= std::uint64_t{1} << (record.Prefix[1] % 64);
      } else {
        bits.fill(~std::uint64_t{0});
      }
    }
    listLength_[entry] = static_cast<std::uint32_t>(records_.size()) - listStart_[entry];
  }
}

void SignatureIndex::Clear() {
  // Swapping with an empty vector also releases the old capacity.
  std::vector<IndexRecord>().swap(records_);
  listStart_.fill(0);
  listLength_.fill(0);
  for (auto& bits : secondBytes_) bits.fill(0);
}

std::span<const IndexRecord> SignatureIndex::List(unsigned entry) const {
  if (entry >= kEntries) return {};
  return std::span<const IndexRecord>(records_).subspan(listStart_[entry], listLength_[entry]);
}

bool SignatureIndex::PrefixMatches(const IndexRecord& record, const std::uint8_t* bytes,
                                   std::uint32_t available) {
  const std::uint32_t length = record.PrefixLength;
  if (length == 0) return true;
  // Too few bytes left to compare the whole prefix counts as a mismatch.
  if (available < length) return false;
  return std::memcmp(bytes, record.Prefix.data(), length) == 0;
}

}  // namespace kv
