// kvscan_random_set: writes an imported set of random whole-file MD5 hashes,
// as many as a ClamAV main database holds, for the scan benchmark. The sizes
// spread evenly over the powers of two from 1 KiB to 16 MiB, as the programs
// such databases list do, so most files of a corpus meet hashes of their
// size and are hashed whole. The same seed gives the same set.
//
//   kvscan_random_set FOLDER [COUNT [SEED]]     (6,600,000 hashes)

#include <chrono>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "imported/set/imported_set_builder.h"

namespace {

std::uint64_t Next(std::uint64_t& state) {  // splitmix64
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: %s FOLDER [COUNT [SEED]]\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const std::uint64_t count = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 6'600'000;
  std::uint64_t state = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;

  const auto start = std::chrono::steady_clock::now();
  kv::ImportedSetBuilder builder;
  std::uint8_t digest[16];
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t a = Next(state);
    const std::uint64_t b = Next(state);
    for (int k = 0; k < 8; ++k) {
      digest[k] = static_cast<std::uint8_t>(a >> (8 * k));
      digest[8 + k] = static_cast<std::uint8_t>(b >> (8 * k));
    }
    const unsigned power = 10 + static_cast<unsigned>(Next(state) % 14);
    const std::uint64_t size = (std::uint64_t{1} << power) + Next(state) % (std::uint64_t{1} << power);
    builder.AddFileHash(kv::DigestType::Md5, digest, size, "Bench.Random-" + std::to_string(i), 0);
  }
  builder.SetSource({static_cast<std::int64_t>(std::time(nullptr)), {"kvscan_random_set (" + std::to_string(count) + " random MD5 hashes)"}});
  const kv::ImportedSetBuilder::WriteResult written = builder.Write(folder);
  if (written.error) {
    std::fprintf(stderr, "%s: cannot write the set into %s: %s\n", argv[0], folder.c_str(),
                 written.error.message().c_str());
    return 1;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%llu hashes written in %.1f s\n", static_cast<unsigned long long>(count), seconds);
  return 0;
}
