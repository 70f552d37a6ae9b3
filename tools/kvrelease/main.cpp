// kvrelease: makes signing keys and signed upgrades (see kvrelease_cli.h).

#include <string>
#include <vector>

#include "tools/kvrelease/kvrelease_cli.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return kv::RunKvrelease(args, stdout, stderr);
}
