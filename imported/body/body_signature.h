#pragma once
// A body signature taken from an imported database, in the form our own
// matcher runs: elements compared from a start that an anchor fixes (the
// head of the file, its entry point, or its end), never searched for through
// the whole file. The importer translates the other scanner's hex notation
// into these elements; what they cannot say is skipped there, not guessed.
//
// Every byte a signature can compare lies in its anchor's window, the same
// 4000 bytes the engine looks at:
//   Head        bytes [0, 4000) of the file
//   EntryPoint  bytes [EP - 4000, EP + 4000), EP the program's entry point
//               (the file offset of a PE file's AddressOfEntryPoint)
//   EndOfFile   the last 4000 bytes
// A signature that could reach outside its window is refused by
// BodyRefusal, so a match never depends on bytes the scan did not read.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kv {

inline constexpr std::uint32_t kBodyWindowSize = 4000;
inline constexpr std::uint32_t kUnboundedGap = UINT32_MAX;

enum class BodyAnchor : std::uint8_t { Head = 0, EntryPoint = 1, EndOfFile = 2 };

// Which files a signature is tried on.
enum class BodyTarget : std::uint8_t { AnyFile = 0, PortableExecutable = 1 };

struct BodyElement {
  enum class Kind : std::uint8_t {
    Bytes,   // Values, compared as they stand
    Masked,  // Values under Masks, byte by byte (a nibble: 0xF0 or 0x0F; "??": 0x00)
    OneOf,   // one of Alternatives (all of one length, at least one)
    NoneOf,  // none of Alternatives (all of one length); takes that many bytes
    Gap,     // MinGap to MaxGap bytes of anything; MaxGap kUnboundedGap: up to the window's end
  };
  Kind kind = Kind::Bytes;
  std::vector<std::uint8_t> values;
  std::vector<std::uint8_t> masks;
  std::vector<std::vector<std::uint8_t>> alternatives;
  std::uint32_t minGap = 0;
  std::uint32_t maxGap = 0;

  friend bool operator==(const BodyElement&, const BodyElement&) = default;
};

struct BodySignature {
  BodyTarget target = BodyTarget::AnyFile;
  BodyAnchor anchor = BodyAnchor::Head;
  // Head: bytes from the start (0 or more). EntryPoint: bytes from the entry
  // point, negative before it. EndOfFile: bytes before the end (the match
  // starts at size - Offset).
  std::int64_t offset = 0;
  // The match may start at any of Offset .. Offset + Shift (for EndOfFile:
  // size - Offset .. size - Offset + Shift).
  std::uint32_t shift = 0;
  std::vector<BodyElement> elements;

  friend bool operator==(const BodySignature&, const BodySignature&) = default;
};

// Why a signature cannot be matched as it stands, in a few English words
// ("reaches outside the entry window", "compares no byte", "empty
// alternative"...), or nothing when it can.
std::optional<std::string> BodyRefusal(const BodySignature& signature);

}  // namespace kv
