// The quick tour of the README, run as it is printed there: its key script on the demo
// campaign, made from the demo's own description. The doublet it measures must be the
// strongest line of that description, and the files it names must be there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.hpp"
#include "support/spectra.hpp"
#include "support/text_files.hpp"

namespace torve {
namespace {

namespace fs = std::filesystem;
using testing::fields_of;
using testing::lines_of;
using testing::slurp;

// The key script of the headless command that follows the quick tour's heading.
std::string tour_keys() {
  const std::string readme = slurp(fs::path(TORVE_SOURCE_DIR) / "README.md");
  const size_t tour = readme.find("### A quick tour");
  if (tour == std::string::npos) return "";
  const size_t opt = readme.find("--keys '", tour);
  if (opt == std::string::npos) return "";
  const size_t from = opt + 8;
  return readme.substr(from, readme.find('\'', from) - from);
}

struct Line {
  double rest = 0, amp = 0, split_khz = 0;
};

// The strongest line of a campaign description, and its series of pump frequencies.
Line strongest_line(const std::string& desc, double* start, double* step, int* count) {
  Line best;
  for (const std::string& l : lines_of(desc)) {
    const std::vector<std::string> f = fields_of(l);
    if (f.size() >= 5 && f[0] == "line" && std::stod(f[2]) > best.amp) {
      best = {std::stod(f[1]), std::stod(f[2]), std::stod(f[3])};
    }
    if (f.size() >= 5 && f[0] == "series") {
      *start = std::stod(f[2]);
      *step = std::stod(f[3]);
      *count = std::stoi(f[4]);
    }
  }
  return best;
}

TEST(ReadmeTour, TheHeadlessCommandMeasuresTheDemosStrongestDoublet) {
  const std::string keys = tour_keys();
  ASSERT_FALSE(keys.empty()) << "no key script after the quick tour's heading";
  testing::TempDir dir;
  const fs::path data = fs::path(dir.path()) / "demo", snaps = fs::path(dir.path()) / "snaps";
  fs::create_directories(data);
  fs::create_directories(snaps);
  const fs::path desc = fs::path(TORVE_SOURCE_DIR) / "tools/demo.desc";
  auto made = testing::run_program({MKSPEC_BIN, desc.string(), data.string()}, dir.path());
  ASSERT_EQ(made.status, 0) << slurp(fs::path(dir.path()) / "stderr.txt");

  auto r = testing::run_program(
      {TORVE_BIN, "--headless", "--snap-dir", snaps.string(), "--keys", keys}, data.string());
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0) << slurp(data / "stderr.txt");

  double start = 0, step = 0;
  int count = 0;
  const Line line = strongest_line(slurp(desc), &start, &step, &count);
  ASSERT_GT(line.amp, 0);
  ASSERT_GT(count, 0);
  // Two peaks and their mean, printed as they are added to the line list.
  std::vector<std::vector<std::string>> printed;
  for (const std::string& l : lines_of(slurp(data / "stdout.txt"))) printed.push_back(fields_of(l));
  ASSERT_EQ(printed.size(), 3u);
  EXPECT_EQ(printed[0][0], "peak");
  EXPECT_EQ(printed[1][0], "peak");
  ASSERT_EQ(printed[2][0], "mean");
  const double component = line.split_khz / 2000;  // MHz from the line to each component
  EXPECT_NEAR(std::stod(printed[0][1]), line.rest - component, 0.005);
  EXPECT_NEAR(std::stod(printed[1][1]), line.rest + component, 0.005);
  EXPECT_NEAR(std::stod(printed[2][1]), line.rest, 0.001);
  EXPECT_NEAR(std::stod(printed[2][8]), 2 * component, 0.005);  // the splitting

  // The picture of the measurement, and the files the tour names.
  EXPECT_TRUE(fs::exists(snaps / "doublet.png"));
  const std::vector<std::string> rows = lines_of(slurp(snaps / "doublet.txt"));
  ASSERT_FALSE(rows.empty());
  EXPECT_NE(rows[0].find("<-mean->"), std::string::npos) << rows[0];
  EXPECT_EQ(lines_of(slurp(data / "torve_lines.txt")).back().substr(0, 4), "mean");
  // The synthesis with the menu's first values: 0.01 MHz from the first pump frequency
  // - 0.75 MHz to the last + 0.75 MHz, and the header line.
  const double span = (count - 1) * step + 1.5;
  const size_t nsyn = static_cast<size_t>(span / 0.01 + 1);
  EXPECT_EQ(lines_of(slurp(data / "syntspec_torve.out")).size(), nsyn + 1);
}

}  // namespace
}  // namespace torve
