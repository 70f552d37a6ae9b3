#pragma once
// The layout of one catalogue_fuzzer input, shared by the fuzzer and the
// program that writes its seeds:
//
//   4 x  2 bytes   message number, little-endian
//        2 bytes   language number, little-endian
//   the rest       the catalogue file
//
// An input shorter than the queries leaves the missing bytes 0.

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "catalogue/catalogue_record.h"

namespace kv::fuzz {

struct CatalogueQuery {
  MessageNumber Number = 0;
  std::uint16_t Language = 0;
};

inline constexpr std::size_t kCatalogueQueries = 4;
inline constexpr std::size_t kCatalogueQueryBytes = kCatalogueQueries * 4;

struct CatalogueInput {
  std::array<CatalogueQuery, kCatalogueQueries> Queries{};
  std::span<const std::uint8_t> Catalogue;
};

inline CatalogueInput SplitCatalogueInput(std::span<const std::uint8_t> input) {
  std::array<std::uint8_t, kCatalogueQueryBytes> head{};
  const std::size_t headSize = std::min(input.size(), head.size());
  std::copy_n(input.begin(), headSize, head.begin());
  CatalogueInput parts;
  for (std::size_t i = 0; i < kCatalogueQueries; ++i) {
    const std::uint8_t* at = &head[i * 4];
    parts.Queries[i] = {static_cast<MessageNumber>(at[0] | at[1] << 8),
                        static_cast<std::uint16_t>(at[2] | at[3] << 8)};
  }
  parts.Catalogue = input.subspan(headSize);
  return parts;
}

inline std::vector<std::uint8_t> JoinCatalogueInput(const std::array<CatalogueQuery, kCatalogueQueries>& queries,
                                                    std::span<const std::uint8_t> catalogue) {
  std::vector<std::uint8_t> out;
  for (const CatalogueQuery& query : queries) {
    for (const unsigned value : {unsigned{query.Number}, unsigned{query.Language}}) {
      out.push_back(static_cast<std::uint8_t>(value & 0xFF));
      out.push_back(static_cast<std::uint8_t>(value >> 8));
    }
  }
  out.insert(out.end(), catalogue.begin(), catalogue.end());
  return out;
}

}  // namespace kv::fuzz
