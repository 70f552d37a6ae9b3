// Writes the seed corpus of kvlang_source_fuzzer: the shipped catalogue source
// and sources with escapes, comments and every kind of mistake.
//
//   kvlang_source_fuzzer_seeds CATALOGUE-SOURCE CORPUS-FOLDER

#include <optional>
#include <string>

#include "fuzz/support/fuzz_support.h"

int main(int argc, char** argv) {
  const std::optional<std::string> shipped = kv::fuzz::ReadSeedSource(argc, argv, "CATALOGUE-SOURCE");
  if (!shipped) return 2;
  kv::fuzz::WriteSeeds(argv[2], {
      {"shipped.txt", *shipped},
      {"escapes.txt",
       "# escapes\n7\n  it: \"a \\\"b\\\" \\\\ \\n\\r\\t \\x80\\x81\"\n  en: \" lead and trail \"\n"
       "  fr: \"caf\xC3\xA9 \xE2\x82\xAC\"\n  de: \"\"\n  es: \"\\xFF\"\n\n65535\n  es: \"e\"\n  de: \"d\"\n"
       "  fr: \"f\"\n  en: \"e\"\n  it: \"i\"\n"},
      {"mistakes.txt",
       "0\n  it: \"zero\"\n70000\n  xx: \"unknown\"\n  it: unquoted\n  en: \"\\q\"\n"
       "  fr: \"\xE4\xB8\xAD\"\n3\n  it: \"a\"\n  it: \"twice\"\n"},
      {"empty.txt", ""},
  });
  return 0;
}
