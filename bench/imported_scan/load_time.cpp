// kvscan_set_load: how long the scan takes to find and map the imported set
// of a program folder (LoadImportedSignatures, as the scan driver does at each
// entry and kvscan --version once), the median of RUNS loads.
//
//   kvscan_set_load PROGRAM_FOLDER [RUNS]      (21 runs)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "scan/imported/imported_signatures.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s PROGRAM_FOLDER [RUNS]\n", argv[0]);
    return 2;
  }
  std::string folder = argv[1];
  if (!folder.ends_with('/')) folder += '/';
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 21;
  std::vector<double> milliseconds;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    const kv::LoadedImportedSet loaded = kv::LoadImportedSignatures(folder);
    milliseconds.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (!loaded.set) {
      std::fprintf(stderr, "%s: no usable set in %s: %s\n", argv[0], folder.c_str(), loaded.problem.c_str());
      return 1;
    }
  }
  std::sort(milliseconds.begin(), milliseconds.end());
  std::printf("%.3f ms median load (%d runs, the slowest %.3f ms)\n", milliseconds[milliseconds.size() / 2], runs,
              milliseconds.back());
  return 0;
}
