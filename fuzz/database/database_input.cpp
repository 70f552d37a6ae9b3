/*
 * Splits a database_fuzzer input into its options byte, five optional files each led by a
 * little-endian 16-bit length, and the remaining window; JoinDatabaseInput writes the same layout
 * back.
 */
#include "fuzz/database/database_input.h"

#include <algorithm>
#include <stdexcept>

namespace kv::fuzz {

DatabaseInput SplitDatabaseInput(std::span<const std::uint8_t> input) {
  DatabaseInput parts;
  std::size_t at = 0;
  const auto take = [&](std::size_t count) {
    // Clamped to what is left, so a cut input yields shorter or empty parts, never a read past the
    // end.
    count = std::min(count, input.size() - at);
    const auto bytes = input.subspan(at, count);
    at += count;
    return Bytes(bytes.begin(), bytes.end());
  };
  const Bytes options = take(1);
  parts.Options = options.empty() ? 0 : options[0];
  for (auto& file : parts.Files) {
    const Bytes length = take(2);
    // With fewer than two bytes left the length is 0, so the file is present but empty.
    const std::uint16_t n = length.size() == 2 ? static_cast<std::uint16_t>(length[0] | length[1] << 8) : 0;
    if (n == kAbsentFile) continue;
    file = take(n);
  }
  parts.Window = take(input.size() - at);
  return parts;
}

Bytes JoinDatabaseInput(const DatabaseInput& input) {
  Bytes out{input.Options};
  for (const auto& file : input.Files) {
    const std::size_t n = file ? file->size() : kAbsentFile;
    // A present file of 65535 bytes would read back as absent.
    if (file && n >= kAbsentFile) throw std::length_error("a database file too long for a fuzz input");
    out.push_back(static_cast<std::uint8_t>(n & 0xFF));
    out.push_back(static_cast<std::uint8_t>(n >> 8));
    if (file) out.insert(out.end(), file->begin(), file->end());
  }
  out.insert(out.end(), input.Window.begin(), input.Window.end());
  return out;
}

}  // namespace kv::fuzz
