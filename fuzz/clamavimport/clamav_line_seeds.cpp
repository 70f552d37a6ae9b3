// Writes the seed corpus of clamav_line_fuzzer: a kind byte (0 hash first,
// 1 size first, 2 ignore, 3 .ndb) and a line of every form.
//
//   clamav_line_fuzzer_seeds CORPUS-FOLDER

#include <cstdio>
#include <string>

#include "fuzz/support/fuzz_support.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
    return 2;
  }
  const std::string md5 = "44d88612fea8a8f36de82e1278abb02f";
  const std::string sha256 = "275a021bbfb6489e54d471899f7db9d1663fc695ec2fe2a2c4538aabf651fd0f";
  kv::fuzz::WriteSeeds(argv[1], {
      {"hdb", std::string("\x00", 1) + md5 + ":68:Eicar-Test\r\n"},
      {"hsb-any", std::string("\x00", 1) + sha256 + ":*:Eicar-Test:73:255"},
      {"mdb", "\x01" "4096:" + md5 + ":Section-Test"},
      {"msb-any", "\x01*:" + sha256 + ":Section-Test:73"},
      {"ign2", "\x02" "Eicar-Test:bc356bae4c42f19a3de16e333ba3569c"},
      {"ndb-head", "\x03" "Test.Sig:0:0,16:4142??43a??b{2-4}44*45(46|47)!(4849|4a4b)4c"},
      {"ndb-entry", "\x03" "Test.Sig:1:EP-16,8:e8{-4}00000000(aa|bb)5d:51"},
      {"ndb-end", "\x03" "Test.Sig:0:EOF-100:41424344{4-}45464748:73:255"},
      {"ndb-skips", "\x03" "Test.Sig:1:S0+4:4142(B)[1-2]43::i"},
  });
  return 0;
}
