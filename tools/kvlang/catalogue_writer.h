#pragma once
// Lays out a message catalogue file: the index records in the order given, then
// the texts, each record pointing at its text.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "catalogue/catalogue_record.h"

namespace kv {

struct CatalogueText {
  MessageNumber number = 0;
  std::uint8_t language = 0;
  std::string text;  // Windows ANSI bytes
};

// Throws std::length_error when a text is longer than 65535 bytes or the file
// would outgrow the 32-bit offsets.
std::vector<std::uint8_t> WriteCatalogue(std::span<const CatalogueText> texts);

}  // namespace kv
