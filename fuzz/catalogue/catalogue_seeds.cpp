// Writes the seed corpus of catalogue_fuzzer into a folder: small catalogues
// laid out by the catalogue writer, each with lookups that find a text, miss
// one or walk off the end, a few damaged catalogues, and the shipped
// catalogue compiled from its source.
//
//   catalogue_fuzzer_seeds CATALOGUE-SOURCE CORPUS-FOLDER

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/catalogue/catalogue_input.h"
#include "tools/kvlang/catalogue_source.h"
#include "tools/kvlang/catalogue_writer.h"

namespace {

using kv::CatalogueText;
using kv::fuzz::CatalogueQuery;
using Queries = std::array<CatalogueQuery, kv::fuzz::kCatalogueQueries>;
using Bytes = std::vector<std::uint8_t>;

struct Seed {
  std::string name;
  Queries queries;
  Bytes catalogue;
};

Bytes Catalogue(const std::vector<CatalogueText>& texts) { return kv::WriteCatalogue(texts); }

std::vector<Seed> SmallSeeds() {
  // Message 7 in two languages, message 8 only in the first: 8 in language 2
  // and 7 in language 3 find nothing, as the walk never goes back.
  const Bytes groups = Catalogue({{7, 1, "sette"}, {7, 2, "seven"}, {8, 1, "otto"}});
  // Euro sign, e acute, an undefined byte, line breaks and an empty text.
  const Bytes codePage =
      Catalogue({{1, 1, "\x80 5, caf\xE9"}, {1, 2, "odd \x81 byte"}, {2, 1, "two\r\nlines"}, {3, 1, ""}});

  Bytes pastTheEnd = Catalogue({{5, 1, "cut"}, {6, 1, "whole"}});
  pastTheEnd[3] = 0xFF;  // the first text's length reaches past the file
  Bytes shortLast = Catalogue({{4, 1, "four"}});
  shortLast.resize(kv::kCatalogueRecordSize + 4);  // a record and a 4-byte tail
  const Bytes zeros = Catalogue({{0, 0, "number and language 0"}, {9, 0, "language 0"}});

  return {
      {"groups", {{{7, 2}, {8, 2}, {7, 3}, {8, 1}}}, groups},
      {"code-page", {{{1, 1}, {1, 2}, {2, 1}, {3, 1}}}, codePage},
      {"text-past-the-end", {{{5, 1}, {6, 1}, {7, 1}, {6, 2}}}, pastTheEnd},
      {"short-last-record", {{{4, 1}, {4, 2}, {1, 1}, {65535, 255}}}, shortLast},
      {"zero-numbers", {{{0, 0}, {9, 0}, {9, 1}, {1, 0}}}, zeros},
      {"empty", {{{1, 1}, {0, 0}, {2, 2}, {3, 3}}}, {}},
  };
}

Seed ShippedSeed(const std::filesystem::path& source) {
  std::ifstream in(source, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + source.string());
  std::ostringstream text;
  text << in.rdbuf();
  const kv::ParsedCatalogueSource parsed = kv::ParseCatalogueSource(text.str(), source.filename().string());
  if (!parsed.errors.empty()) throw std::runtime_error(parsed.errors.front());
  return {"shipped", {{{137, 2}, {1, 5}, {344, 4}, {65535, 1}}}, kv::WriteCatalogue(parsed.texts)};
}

void WriteSeed(const std::filesystem::path& path, const Seed& seed) {
  const Bytes bytes = kv::fuzz::JoinCatalogueInput(seed.queries, seed.catalogue);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s CATALOGUE-SOURCE CORPUS-FOLDER\n", argv[0]);
    return 2;
  }
  try {
    const std::filesystem::path folder = argv[2];
    std::filesystem::create_directories(folder);
    std::vector<Seed> seeds = SmallSeeds();
    seeds.push_back(ShippedSeed(argv[1]));
    for (const Seed& seed : seeds) WriteSeed(folder / seed.name, seed);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
