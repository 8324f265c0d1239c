// The line list at its largest: adding a measured line, and reading the newest lines for
// the M screen, on a new list and on one of a million lines. Both must cost the same
// whatever the length of the list; the figures show it, together with the memory the
// process needed.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "output/line_list.hpp"

namespace {

// A list of `lines` measured lines (the header, then copies of one line with its frequency
// counting up), written once per run and removed at exit.
struct List {
  std::string dir, path;
  explicit List(int lines) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "torve-list-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    dir = tmpl;
    path = dir + "/" + torve::kLineListName;
    std::ofstream out(path, std::ios::binary);
    out << torve::line_list_header();
    torve::LineEntry e = torve::marker_entry(30000.0f, 12162.5, "s0001.spk");
    std::string block;
    for (int i = 0; i < lines; ++i) {
      e.line = 12162.5 + 1e-4 * (i % 100000);
      block += torve::format_line_entry(e);
      block += '\n';
      if (block.size() > (1 << 20)) {
        out << block;
        block.clear();
      }
    }
    out << block;
  }
  ~List() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

List& list_of(int lines) {
  static List empty(0), million(1000000);
  return lines == 0 ? empty : million;
}

double max_rss_mb() {
  struct rusage ru {};
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_maxrss) / 1024.0;
}

// One measurement added: locked, appended, synced.
void BM_AddLine(benchmark::State& state) {
  const List& list = list_of(static_cast<int>(state.range(0)));
  const std::string line =
      torve::format_line_entry(torve::marker_entry(30012.5f, 12162.5, "s0002.spk"));
  for (auto _ : state) {
    std::string err;
    if (!torve::append_to_line_list(list.path, line, &err)) state.SkipWithError(err.c_str());
  }
  state.counters["max_rss_MB"] = max_rss_mb();
}
BENCHMARK(BM_AddLine)->Arg(0)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// The newest lines the M screen shows.
void BM_NewestLines(benchmark::State& state) {
  const List& list = list_of(static_cast<int>(state.range(0)));
  std::vector<std::string> lines;
  for (auto _ : state) {
    std::string err;
    if (!torve::newest_list_lines(list.path, 20, &lines, &err)) state.SkipWithError(err.c_str());
    benchmark::DoNotOptimize(lines.data());
  }
  state.counters["max_rss_MB"] = max_rss_mb();
}
BENCHMARK(BM_NewestLines)->Arg(0)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
