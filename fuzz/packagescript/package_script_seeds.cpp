// Writes the seed corpus of package_script_fuzzer: package scripts as the
// setup folder ships them, with prompts and Windows ANSI titles, and scripts
// that are cut short or name files outside the destination.
//
//   package_script_fuzzer_seeds CORPUS-FOLDER

#include <cstdio>
#include <string>

#include "fuzz/support/fuzz_support.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
    return 2;
  }
  kv::fuzz::WriteSeeds(argv[1], {
      {"shipped",
       "karvelon.zip\r\nkarvelon\r\nkvscan.zip\r\nkvscan\r\nlangua.zip\r\nlangua.ge\r\n-\r\nKarvelon\r\n"
       "karvelon,Karvelon antivirus\r\nkvscan,Karvelon (command line)\r\n-\r\n"},
      {"prompts", "#Insert DISK2\nmatrix.zip\nMatrix.DLL\n#Insert DISK3\n-\nGruppo\n"
                  "karvelon,Antivirus \xE0 la carte \x80\nreadme.txt,Leggimi, prima\n"},
      {"no-final-dash", "a.zip\rfile\r-\rGroup\rfile,Title"},
      {"outside", "a.zip\n../etc/passwd\n-\nGroup\n"},
      {"entry-outside", "-\nGroup\n/bin/sh,Shell\n"},
      {"cut-after-prompt", "#Insert DISK2"},
      {"cut-before-target", "a.zip\r\n"},
      {"no-comma", "-\nGroup\nno comma here\n"},
      {"empty-group", "-\n\n"},
      {"empty", ""},
  });
  return 0;
}
