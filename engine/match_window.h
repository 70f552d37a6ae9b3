#pragma once
// The matcher's one window of bytes and the hits of the last match. Both are
// plain records: the window reader fills the window from a file, the ZIP scan
// points Buffer and Count at its decoded bytes, the boot check at a sector.

#include <array>
#include <cstdint>

#include "engine/file_handle.h"

namespace kv {

// WindowClass values; an IndexRecord's class mask is tried when it shares a bit.
inline constexpr std::uint8_t kClassProgram = 1;  // has an executable header
inline constexpr std::uint8_t kClassFile = 2;     // any other file
inline constexpr std::uint8_t kClassSector = 4;   // boot or partition sector

inline constexpr std::uint32_t kHeaderCopySize = 28;

struct MatchWindow {
  std::uint8_t* Buffer = nullptr;  // first byte of the window; holds WindowSize bytes
  std::uint32_t WindowSize = 0;    // bytes a read asks for
  std::uint32_t Count = 0;         // bytes now in the window; the matcher reads no others
  std::uint32_t WindowOffset = 0;  // offset in the file of Buffer[0]
  std::uint32_t ScanEnd = 0;       // size of the file, image, member or sector
  std::uint32_t EntryOffset = 0;
  std::uint8_t WindowClass = kClassFile;
  bool ProgramMode = false;  // starts like a program (header, jump, call or "M")
  bool EndReached = false;   // the window reaches the end: no tail pass
  // The first 28 bytes of the file or member; zero past the bytes there were.
  std::array<std::uint8_t, kHeaderCopySize> HeaderCopy{};
  std::uint16_t ArchiveMark = 0;  // bytes 30-31 of the file, 0 when it is shorter
  FileHandle* File = nullptr;     // the file ReadFileHead was given; not owned
  std::uint32_t StepBudget = 0;   // steps left for following the entry point
};

// Up to 30 hits of one match operation, in the order found. A hit is an offset
// into a database block: for the signature matcher the NameRecord in the
// SignatureArea, for the tree matcher the 2-byte name offset in the MacroTree.
class HitList {
 public:
  static constexpr std::uint32_t kMaxHits = 30;

  std::uint32_t HitCount() const { return count_; }
  bool IsFull() const { return count_ == kMaxHits; }
  // Hit `index` (below HitCount) of the last match.
  std::uint32_t Hit(std::uint32_t index) const { return hits_.at(index); }

  void Clear() { count_ = 0; }
  void Add(std::uint32_t offset) {
    if (!IsFull()) hits_[count_++] = offset;
  }

 private:
  std::array<std::uint32_t, kMaxHits> hits_{};
  std::uint32_t count_ = 0;
};

}  // namespace kv
