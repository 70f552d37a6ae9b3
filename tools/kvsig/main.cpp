/*
 * Runs kvsig on the process arguments, and returns status 1 when standard output could not be
 * written.
 */
#include "tools/kvsig/kvsig_cli.h"

#include <iostream>

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  int status = kv::sig::RunKvsig(arguments, std::cout, std::cerr);
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "kvsig: cannot write the output\n";
    return 1;
  }
  return status;
}
