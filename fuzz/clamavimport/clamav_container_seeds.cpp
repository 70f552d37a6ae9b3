// Writes the seed corpus of clamav_container_fuzzer: a kind byte (1 .cvd,
// 0 .cld) and containers as the tests build them, whole, damaged and cut.
//
//   clamav_container_fuzzer_seeds CORPUS-FOLDER

#include <cstdio>
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "tests/kvsigimport/clamav_fixture.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
    return 2;
  }
  using kv::clamav::testing::Container;
  using kv::clamav::testing::ContainerShape;
  const std::vector<kv::clamav::testing::Member> members = {
      {"daily.hdb", "44d88612fea8a8f36de82e1278abb02f:68:Eicar-Test\n"},
      {"daily.ndb", "Test.Sig:0:0:41424344\n"},
      {"COPYING", "terms\n"},
  };
  const std::string cvd = Container({members});
  const std::string cld = Container({.members = members, .compressed = false});
  kv::fuzz::WriteSeeds(argv[1], {
      {"cvd", "\x01" + cvd},
      {"cld", std::string("\x00", 1) + cld},
      {"cld-cut", std::string("\x00", 1) + cld.substr(0, 1500)},
      {"cld-no-info", std::string("\x00", 1) + Container({.members = members, .compressed = false, .withInfo = false})},
      {"cvd-bad-md5", "\x01" + Container({.members = members, .md5 = std::string(32, '0')})},
  });
  return 0;
}
