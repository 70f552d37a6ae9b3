#pragma once
// Small helpers for the catalogue tests: byte strings and catalogues laid out
// by the compiler's own writer.

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue_record.h"
#include "tests/support/files/scratch_folder.h"
#include "tools/kvlang/catalogue_writer.h"

namespace kv::test {

using Bytes = std::vector<std::uint8_t>;

Bytes ToBytes(std::string_view text);
Bytes Record(MessageNumber number, std::uint8_t language, std::uint16_t length, std::uint32_t offset);
Bytes Concat(std::initializer_list<Bytes> parts);
// A catalogue of the given texts, in the order given.
Bytes BuildCatalogue(std::initializer_list<CatalogueText> texts);

}  // namespace kv::test
