// Writes the seed corpus of kvsig_source_fuzzer: the shipped signature source
// and sources with every element, every class and every kind of mistake.
//
//   kvsig_source_fuzzer_seeds SIGNATURE-SOURCE CORPUS-FOLDER

#include <optional>
#include <string>

#include "fuzz/support/fuzz_support.h"

int main(int argc, char** argv) {
  const std::optional<std::string> shipped = kv::fuzz::ReadSeedSource(argc, argv, "SIGNATURE-SOURCE");
  if (!shipped) return 2;
  kv::fuzz::WriteSeeds(argv[2], {
      {"shipped.kvsig", *shipped},
      {"every-element.kvsig",
       "# every element\n"
       "program exe+file Skips = 0E1FB8FEFFCD21 *2 3? ?D\n"
       "entry   exe+file Entry jump = @program E9 {20} B44E\n"
       "program file     Near the end = 454E44 $<=16\n"
       "program exe      Header copy = 4D5A90 ^ 4D5A\n"
       "program file     Decryptor = BE %decryptor 75\n"
       "program file     Cipher = B9 %cipher\n"
       "program sector   Boot = EB3C90\n"
       "program exe+file+sector Nested = 00 {100} 00 {100} 00 ?1\n"
       "macro Macro ABC = 414243\n"
       "macro Macro ABD = 414244\n"
       "macro Auto open = 4155544F4F50454E\n"},
      {"mistakes.kvsig",
       "program exe+disk Bad class = 4142\n"},
      {"odd-hex.kvsig", "program file Odd = 414\n"},
      {"no-equals.kvsig", "macro Name without body\n"},
      {"empty.kvsig", ""},
  });
  return 0;
}
