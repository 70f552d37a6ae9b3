// Catalogue lookups against the shipped langua.ge. Each lookup opens, walks and
// closes the file; the main window's creation makes a few hundred of them, which
// together must stay well under 50 ms.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "catalogue/message_catalogue.h"
#include "catalogue/message_numbers.h"

namespace {

const std::filesystem::path kShippedCatalogue = std::filesystem::path(KV_PROGRAM_DIR) / kv::kLanguageFileName;

// Español is the last record of every group, so each walk is the longest.
void BM_LookUpTheLastMessage(benchmark::State& state) {
  kv::MessageCatalogue catalogue(kShippedCatalogue);
  catalogue.SetLanguageNumber(kv::kLanguageEspanol);
  for (auto _ : state) benchmark::DoNotOptimize(catalogue.GetDisplayText(kv::msg::kSetupInstall));
}
BENCHMARK(BM_LookUpTheLastMessage);

// Every number in use, twice: more than a main window's creation asks for.
void BM_MainWindowCreation(benchmark::State& state) {
  kv::MessageCatalogue catalogue(kShippedCatalogue);
  catalogue.SetLanguageNumber(kv::kLanguageEspanol);
  for (auto _ : state) {
    for (int pass = 0; pass < 2; ++pass) {
      for (const kv::MessageNumber number : kv::msg::kMessageNumbersInUse) {
        benchmark::DoNotOptimize(catalogue.GetDisplayText(number));
      }
    }
  }
  state.counters["lookups"] = static_cast<double>(2 * kv::msg::kMessageNumbersInUse.size());
}
BENCHMARK(BM_MainWindowCreation)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
