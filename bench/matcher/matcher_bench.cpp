// MatchSignatures over one 4000-byte window (the file scanner's head or tail
// window), compiled by the signature compiler:
//   - BM_MatchSignatures: 2000 generated program signatures that mix plain
//     literals with skips, window searches and nibble compares, spread over
//     all index bytes, over random bytes;
//   - BM_NestedSearches: one signature of four nested window searches whose
//     last element fails, over zeros, where every search is tried at every
//     place (the worst a crafted database makes of one signature).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/scan_engine.h"
#include "tools/kvsig/signature_compiler.h"

namespace {

constexpr int kSignatures = 2000;
constexpr std::uint32_t kWindowSize = 4000;

std::string Hex(std::mt19937& random, int count) {
  static const char digits[] = "0123456789ABCDEF";
  std::string hex;
  for (int i = 0; i < count; ++i) {
    const unsigned byte = random() % 256;
    hex += digits[byte >> 4];
    hex += digits[byte & 15];
  }
  return hex;
}

std::string GeneratedSource(std::mt19937& random) {
  std::string source;
  for (int i = 0; i < kSignatures; ++i) {
    std::string body = Hex(random, 2 + random() % 6);
    switch (random() % 4) {
      case 0:
        body += " *" + std::to_string(1 + random() % 20) + " " + Hex(random, 4);
        break;
      case 1:
        body += " {" + std::to_string(2 + random() % 30) + "} " + Hex(random, 3);
        break;
      case 2:
        body += " 5? " + Hex(random, 4);
        break;
      default:
        body += Hex(random, 8);
        break;
    }
    source += "program exe+file S" + std::to_string(i) + " = " + body + "\n";
  }
  return source;
}

class MatcherFixture {
 public:
  // The generated signatures over random bytes.
  MatcherFixture() : MatcherFixture(std::nullopt) {}
  // `source` over zeros.
  explicit MatcherFixture(const std::optional<std::string>& source) : random_(12345), window_(kWindowSize) {
    folder_ = std::filesystem::temp_directory_path() / ("kv-matcher-bench-" + std::to_string(::getpid()));
    kv::sig::WriteDatabase(
        kv::sig::CompileSignatures({{"bench.kvsig", source ? *source : GeneratedSource(random_)}}), folder_);
    if (engine_.database.LoadSignatures(folder_.string() + "/") != kv::LoadResult::Ok) {
      std::fprintf(stderr, "generated database does not load\n");
      std::abort();
    }
    if (!source) {
      for (auto& byte : window_) byte = static_cast<std::uint8_t>(random_());
    }
    kv::SetMatchWindow(engine_.window, kWindowSize, window_.data());
    engine_.window.Count = kWindowSize;
    engine_.window.WindowClass = kv::kClassFile;
  }
  ~MatcherFixture() { std::filesystem::remove_all(folder_); }

  kv::ScanEngine& Engine() { return engine_; }

 private:
  std::mt19937 random_;
  std::filesystem::path folder_;
  std::vector<std::uint8_t> window_;
  kv::ScanEngine engine_;
};

void BM_MatchSignatures(benchmark::State& state) {
  MatcherFixture fixture;
  kv::ScanEngine& engine = fixture.Engine();
  for (auto _ : state) {
    kv::MatchSignatures(engine.database, engine.window, engine.hits);
    benchmark::DoNotOptimize(engine.hits.HitCount());
  }
  state.counters["hits"] = engine.hits.HitCount();
}
BENCHMARK(BM_MatchSignatures)->Unit(benchmark::kMicrosecond);

void BM_NestedSearches(benchmark::State& state) {
  MatcherFixture fixture("program file Nested searches = 00 {100} 00 {100} 00 {100} 00 {100} 00 ?1\n");
  kv::ScanEngine& engine = fixture.Engine();
  for (auto _ : state) {
    kv::MatchSignatures(engine.database, engine.window, engine.hits);
    benchmark::DoNotOptimize(engine.hits.HitCount());
  }
}
BENCHMARK(BM_NestedSearches)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
