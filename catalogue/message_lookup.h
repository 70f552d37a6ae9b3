#pragma once
// One lookup in the message catalogue, walked record by record from the start of
// the file exactly as the catalogue has always been read:
//   1. read records until one carries the wanted message number;
//   2. from that record on (it included), read until one carries the wanted
//      language, whatever its number;
//   3. only a record with both the number and the language gives a text.
// So a number missing in the language, or whose group ends before the language,
// gives the empty text: the walk never goes back to a later record of the number.
// A short last read (fewer than 9 bytes at the end of the file) still counts as a
// record, its missing bytes left from the record read before it.
//
// The catalogue is untrusted: a text whose offset or length reaches past the end
// of the file gives the empty text, and nothing is ever read outside the file.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "catalogue/catalogue_record.h"

namespace kv {

// The text (Windows ANSI bytes) of `number` in `language` within a catalogue held
// in memory; empty when there is none. Accepts any bytes.
std::string LookUpMessage(std::span<const std::uint8_t> catalogue, MessageNumber number,
                          std::uint16_t language);

// The same, reading the catalogue file: it is opened, read as far as the walk needs
// and closed again on every call, so a changed file is seen by the next lookup.
// A missing, unreadable or non-regular file gives the empty text.
std::string LookUpMessageInFile(const std::filesystem::path& file, MessageNumber number,
                                std::uint16_t language);

}  // namespace kv
