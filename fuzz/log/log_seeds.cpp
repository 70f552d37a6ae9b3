// Writes the seed corpus of log_fuzzer: logs as the program writes them, as
// editors leave them, and reports with every kind of line (see log_fuzzer.cpp
// for how an input makes a report).
//
//   log_fuzzer_seeds CORPUS-FOLDER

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
      {"written-log", "Karvelon 1.0\r\n/home/user/a.com infected Test\r\n\r\nFiles seen: 3\r\n"},
      {"edited-log", "first\nsecond\r\rfourth\r\nno end"},
      {"report", "\x01Scan of /home/user\0\x03/home/user/a.com\x01""EICAR test\0"
                 "\x06/home/user/b.doc\x01""AutoOpen\0\x0B/tmp/c.exe\0\x0C""Files seen\x01""12\0"s},
      {"hostile-names", "\x03/tmp/line\nbreak\x01\x1B[31mred\0\x04zip\r\nmember\x7F\x01name\0"s},
      {"empty", ""},
  });
  return 0;
}
