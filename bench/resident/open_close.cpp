// The cost of open()+close() over a list of files: reads the paths (one a
// line) first, then opens and closes each in turn, REPEAT times, and prints
// "FILES NS_PER_OPEN FAILED" for the fastest pass (the passes after the first
// show what a cache gives). An open that fails is counted, not retried.
//
//   resident_open_close LIST [REPEAT]

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s LIST [REPEAT]\n", argv[0]);
    return 2;
  }
  std::ifstream list(argv[1]);
  std::vector<std::string> paths;
  for (std::string line; std::getline(list, line);) {
    if (!line.empty()) paths.push_back(line);
  }
  const int repeat = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
  double best = 0;
  long failed = 0;
  for (int pass = 0; pass < repeat; ++pass) {
    failed = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& path : paths) {
      const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) {
        ++failed;
        continue;
      }
      ::close(fd);
    }
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    const double perOpen = paths.empty() ? 0 : ns / static_cast<double>(paths.size());
    if (pass == 0 || perOpen < best) best = perOpen;
  }
  std::printf("%zu %.0f %ld\n", paths.size(), best, failed);
  return 0;
}
