// Writes the seed corpus of command_line_fuzzer: kvscan command lines, their
// arguments divided by NUL bytes, with every option in both forms, "--", and
// wrong ones.
//
//   command_line_fuzzer_seeds CORPUS-FOLDER

#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_support.h"

namespace {

std::string Joined(const std::vector<std::string>& args) {
  std::string out;
  for (const std::string& arg : args) out += arg + '\0';
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
    return 2;
  }
  kv::fuzz::WriteSeeds(argv[1], {
      {"short", Joined({"-f", "/opt/karvelon", "-l", "2", "--no-archives", "/home/user"})},
      {"all-files", Joined({"--all-files", "--no-subfolders", "--", "/srv/share"})},
      {"long", Joined({"--program-folder=/opt/k", "--language=5", "--log=/tmp/k.log", "--no-subfolders", "a", "b"})},
      {"separate-values", Joined({"--program-folder", "-dir", "--log", "--", "--", "-entry", "-"})},
      {"help", Joined({"/home", "--help"})},
      {"version", Joined({"--version"})},
      {"wrong", Joined({"-l", "6", "--log=", "-x", "--language=2x"})},
      {"missing-value", Joined({"/home", "-f"})},
  });
  return 0;
}
