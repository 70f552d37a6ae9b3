// Feeds arbitrary text to the message catalogue source parser, and arbitrary
// bytes to its quoting. Besides the sanitizers' findings it stops on any
// broken promise:
//   - a source with errors still gives texts, or an error is not "name:line:";
//   - the catalogue compiled from a source is printed (kvlang's dump) with a
//     problem, or the printed source does not parse to the same texts;
//   - bytes quoted as a catalogue text do not parse back to the same bytes.

#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "tools/kvlang/catalogue_dump.h"
#include "tools/kvlang/catalogue_source.h"
#include "tools/kvlang/catalogue_writer.h"

namespace {

using kv::fuzz::Require;

bool SameTexts(const std::vector<kv::CatalogueText>& a, const std::vector<kv::CatalogueText>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const kv::CatalogueText& x, const kv::CatalogueText& y) {
    return x.number == y.number && x.language == y.language && x.text == y.text;
  });
}

void CheckSource(std::string_view source) {
  const kv::ParsedCatalogueSource parsed = kv::ParseCatalogueSource(source, "fuzz.txt");
  if (!parsed.errors.empty()) {
    Require(parsed.texts.empty());
    for (const std::string& error : parsed.errors) Require(error.starts_with("fuzz.txt:"));
    return;
  }
  std::vector<std::uint8_t> catalogue;
  try {
    catalogue = kv::WriteCatalogue(parsed.texts);
  } catch (const std::length_error&) {
    return;
  }
  const kv::CatalogueDump dump = kv::DumpCatalogue(catalogue);
  Require(dump.problems.empty());
  const kv::ParsedCatalogueSource again = kv::ParseCatalogueSource(dump.source, "printed.txt");
  Require(again.errors.empty() && SameTexts(again.texts, parsed.texts));
}

// The bytes as one message in all five languages.
void CheckQuoting(std::string_view bytes) {
  std::string source = "1\n";
  for (const kv::SourceLanguage& language : kv::kSourceLanguages) {
    source += "  " + std::string(language.code) + ": " + kv::QuoteCatalogueText(bytes) + "\n";
  }
  const kv::ParsedCatalogueSource parsed = kv::ParseCatalogueSource(source, "quoted.txt");
  Require(parsed.errors.empty() && parsed.texts.size() == kv::kSourceLanguages.size());
  for (const kv::CatalogueText& text : parsed.texts) Require(text.text == bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = kv::fuzz::AsText({data, size});
  CheckSource(input);
  if (input.size() <= 4096) CheckQuoting(input);
  return 0;
}
