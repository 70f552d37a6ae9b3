#pragma once
// The builder's hashes of one kind and digest type, packed: with millions of
// them, padding alone would cost a hundred megabytes.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

#include "imported/set/growing_array.h"

namespace kv {

#pragma pack(push, 1)
template <std::size_t N>
struct PackedHash {
  std::uint64_t size;
  std::uint8_t digest[N];
  std::uint32_t name;
  std::uint16_t origin;
};
#pragma pack(pop)

template <std::size_t N>
struct HashList {
  GrowingArray<PackedHash<N>> hashes;

  void Add(std::span<const std::uint8_t> digest, std::uint64_t size, std::uint32_t name, std::uint16_t origin) {
    PackedHash<N> hash{};
    hash.size = size;
    std::memcpy(hash.digest, digest.data(), std::min(N, digest.size()));
    hash.name = name;
    hash.origin = origin;
    hashes.PushBack(hash);
  }

  // By (size, digest, name): the file's order, with duplicates side by side.
  void Sort() {
    std::sort(hashes.begin(), hashes.end(), [](const PackedHash<N>& a, const PackedHash<N>& b) {
      if (a.size != b.size) return a.size < b.size;
      if (const int order = std::memcmp(a.digest, b.digest, N); order != 0) return order < 0;
      return a.name < b.name;
    });
  }
};

template <std::size_t N>
bool SameSignature(const PackedHash<N>& a, const PackedHash<N>& b) {
  return a.size == b.size && a.name == b.name && std::memcmp(a.digest, b.digest, N) == 0;
}

}  // namespace kv
