// Writes the seed corpus of resident_settings_fuzzer: a full settings file,
// blanks and quotes, lists with empty parts, and values out of range.
//
//   resident_settings_fuzzer_seeds CORPUS-FOLDER

#include <cstdio>

#include "fuzz/support/fuzz_support.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
    return 2;
  }
  kv::fuzz::WriteSeeds(argv[1], {
      {"full",
       "[Resident]\r\nInclude=/home:/srv/\r\nExclude=/home/build\r\nProgramFolder=/opt/karvelon\r\n"
       "TimeBudget=5000\r\nFailMode=open\r\nScanOnCloseWrite=1\r\nThreads=2\r\nAllFiles=0\r\n"
       "ExcludeUsers=backup:1001\r\nExcludePrograms=/usr/bin/rsync\r\n"},
      {"blanks-and-quotes",
       "; the resident scanner\n[ resident ]\n  Include = \" /a : :/b/ \"\nFailMode='closed'\nThreads=\t64\n"},
      {"out-of-range", "[Resident]\nTimeBudget=600001\nThreads=65\nAllFiles=2\nExcludeUsers=-1\n"},
      {"hostile-paths", "[Resident]\nInclude=/a/../b:relative:/\nExclude=//:/x/..\nProgramFolder=/\n"},
      {"two-sections", "[Resident]\nThreads=1\n[Resident]\nThreads=0\n"},
      {"empty", ""},
  });
  return 0;
}
