// One catalogue look-up in a catalogue of every hardware ID, parsing
// included, as the window does it after a connect. The budget is 100 ms in
// a release build for texts of up to 64 characters (about 7 MB); taking
// longer on average is marked as an error. The check counts the CPU time of
// the look-up, so that other work on the machine does not count against it;
// the wall-clock time stands in the report beside it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "identity/catalogue.h"

namespace navk {
namespace {

constexpr unsigned kHighestId = 0xFFFF;
constexpr double kBudgetMs = 100.0;

double threadCpuMs() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Every ID, each with a TK, a type and a legend of 0 to longest characters
// (all of them longest with allLongest).
std::string fullCatalogue(std::size_t longest, bool allLongest) {
  std::string json = "{\"DATE\": \"2026-01-01\", \"IDS\": [\n";
  for (unsigned id = 0; id <= kHighestId; ++id) {
    const std::string text(allLongest ? longest : id % (longest + 1), 'x');
    json += "{\"ID\": " + std::to_string(id) + ", \"TYP\": \"" + text + "\", \"TK\": " + std::to_string(id % 256) +
            ", \"LEGENDE\": \"" + text + "\"}";
    json += id < kHighestId ? ",\n" : "\n";
  }
  return json + "]}\n";
}

// Looks up the last ID (the whole array is gone through) in a catalogue
// with texts of up to state.range(0) characters, or all that long with
// state.range(1).
void BM_CatalogueLookupFullCatalogue(benchmark::State& state) {
  const bool allLongest = state.range(1) != 0;
  const std::string text = fullCatalogue(static_cast<std::size_t>(state.range(0)), allLongest);
  const auto path = std::filesystem::temp_directory_path() /
                    ("navk_bench_catalogue_" + std::to_string(::getpid()) + ".json");
  std::ofstream(path, std::ios::binary) << text;
  double totalMs = 0;
  for (auto _ : state) {
    const double start = threadCpuMs();
    CatalogueInfo info;
    const int found = lookupCatalogue(path.string(), kHighestId, info);
    totalMs += threadCpuMs() - start;
    if (found != kCatalogueFound || info.tk != static_cast<int>(kHighestId % 256)) {
      state.SkipWithError("the last ID was not found");
      break;
    }
  }
  std::filesystem::remove(path);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["file_MB"] = static_cast<double>(text.size()) / 1e6;
  const double meanMs = state.iterations() > 0 ? totalMs / static_cast<double>(state.iterations()) : 0;
  state.counters["cpu_ms"] = meanMs;
  if (!allLongest && meanMs > kBudgetMs) state.SkipWithError("a look-up took more than 100 ms");
}
// Up to 64 characters: the budget. Texts of 64 and of 255 characters each:
// larger catalogues, which still load.
BENCHMARK(BM_CatalogueLookupFullCatalogue)
    ->Args({64, 0})
    ->Args({64, 1})
    ->Args({255, 1})
    ->ArgNames({"text", "allLongest"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace navk
