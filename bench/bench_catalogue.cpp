// Speed of the line catalogue: a campaign of 1000 records of 4096 points (a survey of 200
// random Doppler doublets over 500 MHz, noise, a cavity of 1 MHz) written as spectral files
// into a temporary directory and read as the program reads it; then the catalogue of all
// of them (search, file text, writing the file) beside the synthesis of the same records
// with the menu's first settings (including its file), and the reading itself.
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "app/read_campaign.hpp"
#include "bench/synthesis_run.hpp"
#include "core/file_writer.hpp"
#include "display/console.hpp"
#include "output/catalogue_file.hpp"
#include "output/synthetic_spectrum.hpp"
#include "processing/line_search.hpp"
#include "processing/synthesis.hpp"
#include "state/program_state.hpp"
#include "tests/support/spectra.hpp"
#include "tests/support/survey.hpp"

namespace {

using torve::ProgramState;

constexpr int kRecords = 1000;

// The campaign directory, written once per run and removed at exit, and its reading.
struct Campaign {
  torve::testing::TempDir tmp;
  std::string dir = tmp.path();
  std::unique_ptr<ProgramState> ps = std::make_unique<ProgramState>();
  int lines = 0;

  Campaign() {
    torve::testing::Survey s;
    s.first_pump = 12000;
    s.records = kRecords;
    torve::testing::add_random_doublets(s, 42, 200, 1.2e-5, 0.3, 300, {10, 14, 20}, 0.5);
    lines = static_cast<int>(s.lines.size());
    std::string err;
    if (!s.write_files(dir, 7, &err)) throw std::runtime_error(err);
    torve::NullConsole con;
    if (torve::read_campaign(ps->store, con, dir, &err) != kRecords)
      throw std::runtime_error("campaign not read whole: " + err);
    ps->DIRNAM = dir;
    torve::bench::first_synthesis_settings(*ps);
  }
};

Campaign& campaign() {
  static Campaign c;
  return c;
}

// Key M without the screen: every record searched, the catalogue's text, the file written.
void BM_Catalogue_1000x4096(benchmark::State& state) {
  Campaign& c = campaign();
  ProgramState& ps = *c.ps;
  torve::NullConsole con;
  const std::string path = torve::catalogue_path(c.dir);
  size_t found = 0;
  for (auto _ : state) {
    const torve::LineCatalogue cat =
        torve::find_lines(ps.store, ps.fft, ps.spec, torve::line_search_settings(ps), con);
    std::string err;
    if (!torve::write_file(path, torve::catalogue_text(cat, ps.store, c.dir), &err))
      state.SkipWithError(err.c_str());
    found = cat.lines.size();
  }
  state.SetLabel(std::to_string(found) + " lines catalogued of " + std::to_string(c.lines) +
                 " doublets put in");
}
BENCHMARK(BM_Catalogue_1000x4096)->Unit(benchmark::kMillisecond)->UseRealTime();

// Item 9 of the synthesis menu on the same records, with its file.
void BM_Synthesis_1000x4096(benchmark::State& state) {
  Campaign& c = campaign();
  torve::bench::time_synthesis_with_file(state, *c.ps, c.dir);
}
BENCHMARK(BM_Synthesis_1000x4096)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reading of the same directory, which both come after.
void BM_Load_1000x4096(benchmark::State& state) {
  Campaign& c = campaign();
  auto st = std::make_unique<torve::SpectrumStore>();
  torve::NullConsole con;
  for (auto _ : state) {
    std::string err;
    if (torve::read_campaign(*st, con, c.dir, &err) != kRecords)
      state.SkipWithError("campaign not read whole");
    benchmark::DoNotOptimize(st->AMPSEG.data());
  }
}
BENCHMARK(BM_Load_1000x4096)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
