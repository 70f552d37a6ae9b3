#pragma once
// The index of the program signatures ("Virus.seq"), decoded once at load into
// plain record lists: 257 entries (offset of the entry's records, record
// count), each record 3 bytes (signature offset, class mask). Entry b lists
// the signatures to try where the window holds byte b; entry 256 is the entry
// point list.
//
// Decoding drops what cannot be read safely (records not wholly in the index,
// signatures outside the area) and notes, for each record, the literal the
// signature compares first, so that the matcher can pass over records and
// whole lists that cannot match at a position without decoding signatures.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace kv {

struct IndexRecord {
  std::uint16_t SignatureOffset = 0;  // from the start of Matrix.DLL
  std::uint8_t ClassMask = 0;
  // The first bytes (up to 4) the signature compares at its position; 0 when
  // it does not start with a literal comparison.
  std::uint8_t PrefixLength = 0;
  std::array<std::uint8_t, 4> Prefix{};
};

class SignatureIndex {
 public:
  static constexpr unsigned kEntryPointList = 256;
  static constexpr std::uint32_t kEntries = 257;
  static constexpr std::uint32_t kMinimumSize = kEntries * 4;

  // `index` holds at least kMinimumSize bytes; `area` is the SignatureArea.
  void Decode(std::span<const std::uint8_t> index, std::span<const std::uint8_t> area);
  void Clear();

  std::span<const IndexRecord> List(unsigned entry) const;

  // False when no record of list `first` can match at a position whose next
  // byte is `next`: every record there compares a second byte that differs.
  bool ListMayMatch(std::uint8_t first, std::uint8_t next) const {
    return (secondBytes_[first][next / 64] >> (next % 64)) & 1;
  }

  // True when a record's prefix agrees with the `available` bytes at `bytes`.
  static bool PrefixMatches(const IndexRecord& record, const std::uint8_t* bytes,
                            std::uint32_t available);

 private:
  std::vector<IndexRecord> records_;
  std::array<std::uint32_t, kEntries> listStart_{};
  std::array<std::uint32_t, kEntries> listLength_{};
  // For lists 0-255, the second bytes some record may accept, as a bit set.
  std::array<std::array<std::uint64_t, 4>, 256> secondBytes_{};
};

}  // namespace kv
