#pragma once
// A nested archive bomb in the manner of the well-known 42-kilobyte one: five
// levels of sixteen archives, and at the bottom members that each inflate to
// more zeros than the member limit (four gigabytes in each bottom archive),
// in an archive of well under 64 KiB. Built without ever holding the zeros.

#include <cstdint>

#include "tests/zip/writer/zip_writer.h"

namespace kv::test {

inline constexpr std::uint32_t kBombBottomMebibytes = 257;
inline constexpr int kBombFanOut = 16;

// Raw DEFLATE data of `mebibytes` MiB of zeros.
Bytes DeflatedZeros(std::uint32_t mebibytes);

Bytes NestedZipBomb();

}  // namespace kv::test
