// Reading a full campaign: 1000 files of 4096 points, listed, read, background-subtracted
// for the amplitude profile and ordered by pump frequency.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "app/read_campaign.hpp"
#include "display/console.hpp"
#include "tools/mkspec_lib.hpp"

namespace {

// The campaign directory, written once per run and removed at exit.
struct Campaign {
  std::string dir;
  Campaign() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "torve-load-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    dir = tmpl;
    torve::mkspec::Campaign c(dir);
    std::istringstream desc(
        "points 4096\nnoise 200 5\ndrift 2000 10\n"
        "line 10010.1 3000 40 8\nline 10120.7 2000 35 6\nline 10230.3 1500 45 9\n"
        "mtime 1648123200 7\nseries s####.spk 10000.0 0.25 1000\n");
    std::string err;
    if (!c.run(desc, &err)) std::abort();
  }
  ~Campaign() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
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
