// The layout of the signature database, shared by the compiler and the dumper.
//
// Matrix.DLL: an 8-byte header (4 bytes unused, image size, index size; numbers
// are 16-bit little-endian) and then the signatures, each followed by its name
// record (an unused byte, the name length, the scrambled name). Bytes 28 up to
// image size - 3 are stored as plain + next plain byte (modulo 256), so the file
// never shows a signature as it would appear in an infected file.
//
// Virus.seq: 257 entries (offset, count) of 4 bytes, then 3-byte records
// (signature offset, class mask). Entry b lists the signatures tried where the
// input byte is b; entry 256 lists those tried once at the start of a window.
//
// A signature is either plain (1, n, n bytes) or a list of elements after a
// first byte L, processed while an element starts at or before byte L: literal
// runs (length byte 1-100, never 98, then the bytes), window searches
// (101-199), skips (200-255) and escapes (98, a flag, maybe more).
//
// tbl02.dir: 256 16-bit offsets into tbl02 (65535: no macro signature starts
// with that byte). tbl02: a byte tree of runs (t >= 2, then 255 - t bytes),
// branches (0, k, k ascending keys, k forward offsets) and leaves (1, offset of
// the name in tbl02.nam). tbl02.nam: names as a length byte and the characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kv::sig::format {

inline constexpr const char* kMatrixFile = "Matrix.DLL";
inline constexpr const char* kSequenceFile = "Virus.seq";
inline constexpr const char* kTreeDirectoryFile = "tbl02.dir";
inline constexpr const char* kTreeFile = "tbl02";
inline constexpr const char* kNamesFile = "tbl02.nam";
inline constexpr const char* kVirusListFile = "virus.lst";

inline constexpr std::size_t kMaxOffset = 65535;  // every stored offset and size is 16-bit

// Matrix.DLL
inline constexpr std::size_t kImageHeaderSize = 8;
inline constexpr std::size_t kTransformStart = 28;

// Virus.seq
inline constexpr std::size_t kIndexEntries = 257;
inline constexpr std::size_t kEntryPointList = 256;
inline constexpr std::size_t kIndexEntrySize = 4;
inline constexpr std::size_t kIndexRecordSize = 3;
inline constexpr std::size_t kIndexHeaderSize = kIndexEntries * kIndexEntrySize;

// Class masks
inline constexpr std::uint8_t kClassExe = 1;
inline constexpr std::uint8_t kClassFile = 2;
inline constexpr std::uint8_t kClassSector = 4;

// Signatures
inline constexpr std::uint8_t kPlainForm = 1;
inline constexpr std::size_t kMaxSignatureLength = 255;  // plain n, or element form L
inline constexpr std::uint8_t kEscape = 98;
inline constexpr std::size_t kMaxLiteralRun = 100;
inline constexpr std::uint8_t kWindowSearchBase = 99;  // element = 99 + tries
inline constexpr unsigned kMinWindowSearch = 2;
inline constexpr unsigned kMaxWindowSearch = 100;
inline constexpr std::uint8_t kSkipBase = 200;  // element = 200 + bytes skipped
inline constexpr unsigned kMaxSkip = 55;

// Escape flags, tested in this order: exactly kFlagModeCheck, then bit 5, then
// bit 4 with its low nibble; anything else is a nibble compare.
inline constexpr std::uint8_t kFlagModeCheck = 0x40;
inline constexpr std::uint8_t kFlagEndDistance = 0x20;
inline constexpr std::uint8_t kFlagSwitchOrRoutine = 0x10;
inline constexpr std::uint8_t kRoutineBuiltIn = 2;  // low nibble with bit 4
inline constexpr std::uint8_t kRoutineEmbedded = 1;
inline constexpr std::uint8_t kFlagHighNibble = 0x80;
inline constexpr std::uint8_t kFlagHeaderSwitch = kFlagSwitchOrRoutine;  // low nibble 0
inline constexpr std::uint8_t kEndDistanceLength = 3;  // m: the element is m + 3 bytes
inline constexpr unsigned kRoutineDecryptor = 0;
inline constexpr unsigned kRoutineCipher = 1;

// Macro tree
inline constexpr std::size_t kDirectoryEntries = 256;
inline constexpr std::uint16_t kNoTree = 65535;
inline constexpr std::uint8_t kBranchNode = 0;
inline constexpr std::uint8_t kLeafNode = 1;
inline constexpr std::size_t kMaxRun = 253;  // type byte 2 leaves 253 bytes
inline constexpr std::size_t kMaxBranchKeys = 254;
inline constexpr std::size_t kMaxName = 255;

inline void AppendWord(std::vector<std::uint8_t>& out, std::size_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

inline void PutWord(std::vector<std::uint8_t>& out, std::size_t at, std::size_t value) {
  out[at] = static_cast<std::uint8_t>(value & 0xFF);
  out[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

}  // namespace kv::sig::format
