// Writes the seed corpus of list_file_fuzzer: lists as the program writes
// them, as editors leave them, and damaged ones.
//
//   list_file_fuzzer_seeds CORPUS-FOLDER

#include <cstdio>
#include <string>

#include "fuzz/support/fuzz_support.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
    return 2;
  }
  using namespace std::string_literals;
  kv::fuzz::WriteSeeds(argv[1], {
      {"written", "/home/user\r\n/media/usb stick/\r\n\r\n/tmp/a.zip\r\n"},
      {"editor", "/home/user\n/srv\r/opt\r\n\n/last without end"},
      {"nul", "/home/user\r\n/etc\0/hidden\r\n"s},
      {"latin1", "/home/caf\xE9\r\n/home/\xC3\xA9t\xC3\xA9\r\n"},
      {"empty", ""},
  });
  return 0;
}
