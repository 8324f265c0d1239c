// A survey of 20,000 scans, a quarter megahertz apart over five gigahertz, read with
// --max-spectra 20000 and worked through headless in one run: the file picker lists the
// directory, the Summary and Interferograms screens page to its far end, a spectrum opens,
// the synthesis coadds every scan into one file and the catalogue finds the lines. Short
// records keep the files small; the work per scan is that of any scan (4096-point
// transforms). The run's peak memory is reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.hpp"
#include "support/spectra.hpp"
#include "support/text_files.hpp"

namespace torve {
namespace {

namespace fs = std::filesystem;
using testing::lines_of;
using testing::slurp;

constexpr int kScans = 20000;
constexpr double kFirstPump = 10000.0, kStep = 0.25;
const double kLines[] = {10003.30, 10510.75, 11200.40, 12420.10, 13999.60};

double pump_of(int p) { return kFirstPump + kStep * (p - 1); }

std::string fixed(double v, int w, int d) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*.*f", w, d, v);
  return buf;
}

TEST(Campaign20000, OpenedNavigatedSynthesisedAndCatalogued) {
  testing::TempDir dir;
  const fs::path data = fs::path(dir.path()) / "survey", snaps = fs::path(dir.path()) / "snaps";
  fs::create_directories(data);
  fs::create_directories(snaps);
  {
    std::ofstream desc(dir.file("survey.desc"));
    desc << "points 256\nnoise 30 7\ncavity 1.0\n";
    for (double f : kLines) desc << "line " << fixed(f, 0, 2) << " 2500 40 3\n";
    desc << "mtime 1648123200 1\nseries s#####.spk " << kFirstPump << " " << kStep << " " << kScans
         << "\n";
  }
  testing::RunOptions slow;
  slow.timeout_s = 600;  // the sanitizer build of a busy machine; a few seconds otherwise
  const auto made =
      testing::run_program({MKSPEC_BIN, dir.file("survey.desc"), data.string()}, dir.path(), slow);
  ASSERT_EQ(made.status, 0);

  // ESC on the title screen opens the file picker in the survey; END and ENTER pick its
  // last file, whose directory is read.
  const std::string keys =
      "<ESC><snap picker><END><ENTER>"
      "lllLLL<snap summary>EEEQP<HOME><END>"
      "I<END><snap last_page><HOME><ENTER>"
      "O<ESC>"
      "U9<ENTER><ENTER><ENTER>"
      "M<snap catalogue><ESC><ESC>";
  const auto r = testing::run_program({TORVE_BIN, "--headless", "--max-spectra", "20000",
                                       "--snap-dir", snaps.string(), "--keys", keys},
                                      data.string(), slow);
  ASSERT_FALSE(r.timed_out);
  ASSERT_EQ(r.status, 0) << slurp(data / "stderr.txt");
  std::cout << "20,000 scans: peak memory " << r.peak_kib / 1024 << " MiB\n";
  ::testing::Test::RecordProperty("peak_kib", std::to_string(r.peak_kib));
  EXPECT_NE(slurp(data / "stderr.txt").find("current limit of 20000"), std::string::npos);

  // The picker lists the directory by name.
  const std::vector<std::string> picker = lines_of(slurp(snaps / "picker.txt"));
  ASSERT_GE(picker.size(), 5u);
  EXPECT_EQ(testing::rtrim(picker[3]), "  s00001.spk");
  EXPECT_EQ(testing::rtrim(picker[4]), "  s00002.spk");

  // From the middle (scan 10001), three steps and three coarse steps of ten.
  const std::vector<std::string> summary = lines_of(slurp(snaps / "summary.txt"));
  ASSERT_FALSE(summary.empty());
  EXPECT_EQ(testing::rtrim(summary[0]),
            " file: s10034.spk      frequency:" + fixed(pump_of(10034), 12, 4) + " MHz");

  // The last page of the Interferograms screen: the nine highest pump frequencies.
  const std::string page = slurp(snaps / "last_page.txt");
  for (int n = 1; n <= 9; ++n) {
    const int p = kScans - 9 + n;
    // The cell number, "=", the name in 12 characters and the pump frequency as F10.3.
    char label[64];
    std::snprintf(label, sizeof label, "%d=s%05d.spk  %s", n, p, fixed(pump_of(p), 10, 3).c_str());
    EXPECT_NE(page.find(label), std::string::npos) << label;
  }

  // The synthesis: one point every 0.01 MHz over every band, and the lines standing out
  // where they are.
  const std::vector<std::string> syn = lines_of(slurp(data / "syntspec_torve.out"));
  const long nsyn = static_cast<long>((pump_of(kScans) - pump_of(1) + 1.5) / 0.01 + 1);
  ASSERT_EQ(static_cast<long>(syn.size()), nsyn + 1);
  EXPECT_EQ(syn[0].substr(0, 24), "SPECTRUM SYNTHESIS:  df=");
  std::vector<double> freq, value;
  freq.reserve(syn.size());
  value.reserve(syn.size());
  for (size_t i = 1; i < syn.size(); ++i) {
    freq.push_back(std::stod(syn[i].substr(0, 10)));
    value.push_back(std::stod(syn[i].substr(10)));
  }
  EXPECT_NEAR(freq.front(), pump_of(1) - 0.75, 1e-4);
  std::vector<double> sorted = value;
  std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
  const double median = sorted[sorted.size() / 2];
  for (double f : kLines) {
    double best = 0, at = 0;
    for (size_t i = 0; i < freq.size(); ++i) {
      if (std::fabs(freq[i] - f) < 0.5 && value[i] > best) best = value[i], at = freq[i];
    }
    EXPECT_NEAR(at, f, 0.03) << f;
    EXPECT_GT(best, 50 * median) << f;
  }

  // The catalogue: the five lines, once each, where they are.
  const std::vector<std::string> cat = lines_of(slurp(data / "torve_catalogue.txt"));
  std::vector<double> found;
  for (const std::string& line : cat) {
    if (line.empty() || line[0] == '!') continue;
    std::istringstream in(line);
    double f = 0;
    if (in >> f) found.push_back(f);
  }
  ASSERT_EQ(found.size(), std::size(kLines)) << slurp(data / "torve_catalogue.txt");
  for (size_t i = 0; i < found.size(); ++i) EXPECT_NEAR(found[i], kLines[i], 0.005) << i;
  EXPECT_NE(slurp(snaps / "catalogue.txt").find("5 lines, 20000 spectra"), std::string::npos);
}

}  // namespace
}  // namespace torve
