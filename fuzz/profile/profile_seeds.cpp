// Writes the seed corpus of profile_fuzzer: settings files as the program and
// editors write them, each with a key to set that is there, is missing, or
// cannot be stored.
//
//   profile_fuzzer_seeds CORPUS-FOLDER

#include <cstdio>

#include "fuzz/profile/profile_input.h"
#include "fuzz/support/fuzz_support.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
    return 2;
  }
  using kv::fuzz::JoinProfileInput;
  const std::string settings =
      "[Karvelon]\r\nLanguage=2\r\nCheckArchives=1\r\nLogFile=\"/home/user/karvelon.log\"\r\n"
      "; a comment\r\n\r\n[Scheduler]\r\nTime = 0x0C1E\r\nDays='1 3 5'\r\n";
  const std::string editor = "[karvelon]\nlanguage=-12\nlanguage=3\n[KARVELON]\nExtra=1\nno equals sign\nlast=7";
  const std::string classic = "\r[A]\r\n\tKey\t=\t value \t\r[B]\rKey=\"\"\r\n[C]\n=empty key\n";
  kv::fuzz::WriteSeeds(argv[1], {
      {"set-existing", JoinProfileInput("Karvelon", "Language", "4", settings)},
      {"set-new-key", JoinProfileInput("Scheduler", "Enabled", "1", settings)},
      {"set-new-section", JoinProfileInput("Paths", "Last", "/tmp/a b", settings)},
      {"cut-last-line", JoinProfileInput("karvelon", "LAST", "0xFFFFFFFF", editor)},
      {"mixed-ends", JoinProfileInput("A", "key", "'quoted'", classic)},
      {"refused", JoinProfileInput("A]", "=", "two\nlines", classic)},
      {"long-value", JoinProfileInput("Karvelon", "LogFile", std::string(255, 'v'),
                                      "[Karvelon]\nLogFile=" + std::string(2000, 'x') + "\n")},
      {"empty", JoinProfileInput("S", "K", "V", "")},
  });
  return 0;
}
