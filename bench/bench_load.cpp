// Reading a full campaign: 1000 files of 4096 points, listed, read, background-subtracted
// for the amplitude profile and ordered by pump frequency.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/read_campaign.hpp"
#include "display/console.hpp"
#include "tests/support/spectra.hpp"

namespace {

// The campaign directory, written once per run and removed at exit.
struct Campaign {
  torve::testing::TempDir tmp;
  std::string dir = tmp.path();
  Campaign() {
    torve::testing::run_description(
        dir,
        "points 4096\nnoise 200 5\ndrift 2000 10\n"
        "line 10010.1 3000 40 8\nline 10120.7 2000 35 6\nline 10230.3 1500 45 9\n"
        "mtime 1648123200 7\nseries s####.spk 10000.0 0.25 1000\n");
  }
};

void BM_ReadCampaign(benchmark::State& state) {
  static Campaign campaign;
  auto st = std::make_unique<torve::SpectrumStore>();
  torve::NullConsole con;
  for (auto _ : state) {
    std::string err;
    const int n = torve::read_campaign(*st, con, campaign.dir, &err);
    if (n != 1000) state.SkipWithError("campaign not read whole");
    benchmark::DoNotOptimize(st->AMPSEG.data());
  }
}
BENCHMARK(BM_ReadCampaign)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
