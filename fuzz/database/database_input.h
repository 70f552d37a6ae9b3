#pragma once
// The layout of one database_fuzzer input, shared by the fuzzer and the
// program that writes its seeds:
//
//   1 byte            options: bits 0-1 choose the window size of the pass
//                     through a file (kFileWindowSizes)
//   5 x  2 bytes      length n, little-endian; kAbsentFile: the file is absent
//        n bytes      Matrix.DLL, Virus.seq, tbl02.dir, tbl02, tbl02.nam
//   the rest          the window
//
// A length that runs past the end of the input takes the bytes that are left;
// parts past the end are empty files.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kv::fuzz {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::array<const char*, 5> kDatabaseFileNames = {
    "Matrix.DLL", "Virus.seq", "tbl02.dir", "tbl02", "tbl02.nam"};
inline constexpr std::uint16_t kAbsentFile = 0xFFFF;
// 4000 is the scan driver's window; the smaller ones let small inputs reach
// the moves to an entry point and the tail pass.
inline constexpr std::array<std::uint32_t, 4> kFileWindowSizes = {4000, 512, 64, 28};

struct DatabaseInput {
  std::uint8_t Options = 0;
  std::array<std::optional<Bytes>, kDatabaseFileNames.size()> Files;  // empty: absent
  Bytes Window;

  std::uint32_t FileWindowSize() const { return kFileWindowSizes[Options % kFileWindowSizes.size()]; }
};

DatabaseInput SplitDatabaseInput(std::span<const std::uint8_t> input);
// The inverse of SplitDatabaseInput; a file may hold at most 65534 bytes.
Bytes JoinDatabaseInput(const DatabaseInput& input);

}  // namespace kv::fuzz
