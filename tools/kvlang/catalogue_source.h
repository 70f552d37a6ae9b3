#pragma once
// The readable source of the message catalogue: UTF-8 text, one block per message
// number, a line per language.
//
//   # The start button.
//   137
//     it: "Scansione"
//     en: "Scan"
//     fr: "Analyser"
//     de: "Prüfen"
//     es: "Analizar"
//
// A block is a line holding only the number (1 to 65535), followed by one line for
// each of the five languages, in any order. Texts stand between double quotes, so
// leading and trailing blanks show; inside them \" \\ \n \r \t are escapes and \xHH
// is the raw catalogue byte HH. Blank lines and lines starting with "#" are
// comments. Every character must exist in the Windows ANSI code page (1252), the
// code page of the compiled catalogue.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/kvlang/catalogue_writer.h"

namespace kv {

struct SourceLanguage {
  std::uint8_t number;
  const char* code;
  const char* name;
};

inline constexpr std::array<SourceLanguage, 5> kSourceLanguages = {{
    {1, "it", "Italiano"},
    {2, "en", "English"},
    {3, "fr", "Français"},
    {4, "de", "Deutsch"},
    {5, "es", "Español"},
}};

struct ParsedCatalogueSource {
  // Sorted by message number, then language number; empty when there are errors.
  std::vector<CatalogueText> texts;
  // "name:line: what is wrong", in line order.
  std::vector<std::string> errors;
};

ParsedCatalogueSource ParseCatalogueSource(std::string_view source, std::string_view sourceName);

// A catalogue text (Windows ANSI bytes) written as the source writes it: in double
// quotes, UTF-8, with the escapes above. Parsing it gives the same bytes back.
std::string QuoteCatalogueText(std::string_view text);

}  // namespace kv
