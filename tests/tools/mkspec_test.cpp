/*
 * Checks the mkspec generator and writer from several sides. fid_points is checked with a plain
 * DFT at the intermediate frequencies, with seeded noise that repeats, and with exact baseline
 * values. Campaign is fed description text to check series names, advancing modification times,
 * header bytes and errors that name the line. The demo description is read back through
 * read_campaign. The built mkspec binary is run as a child process; its status is checked, and its
 * output is read from stdout.txt and stderr.txt in the directory given to run_program.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "app/read_campaign.hpp"
#include "support/recording_console.hpp"
#include "support/run_program.hpp"
#include "support/spectra.hpp"

namespace torve {
namespace {

using testing::TempDir;

// Binary mode keeps the bytes exactly as written, so header bytes and quoted text compare exactly.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// |sum x(t) exp(-2 pi i f t)| at one frequency, worked out plainly in double precision.
double dft_magnitude(const std::vector<int32_t>& x, double spacing_s, double f_hz) {
  // A direct O(n) sum per frequency, independent of any FFT code; index i is taken at time i *
  // spacing_s.
  std::complex<double> s = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    const double ph = -2.0 * std::numbers::pi * f_hz * static_cast<double>(i) * spacing_s;
    s += static_cast<double>(x[i]) * std::complex<double>(std::cos(ph), std::sin(ph));
  }
  return std::abs(s);
}

// A line above the pump appears above 30 MHz on the intermediate-frequency axis, and the
// two Doppler components lie half the splitting either side of it.
TEST(Mkspec, LinesAppearAtTheIntermediateFrequency) {
  // A cavity width of 0 turns the weighting off, so both components keep amplitude 1000 however
  // far they are from the pump.
  mkspec::Settings s;
  s.cavity_mhz = 0;
  s.lines.push_back({10000.3, 1000.0, 100.0, 30.0});  // components at 10000.25 and 10000.35
  mkspec::Noise noise;
  const std::vector<int32_t> x = mkspec::fid_points(s, 10000.0, noise);
  ASSERT_EQ(x.size(), 4096u);
  // 10 ns is the default spacing (KP(1) = 10).
  const double dt = 10e-9;
  // IF = 30 MHz + (f - pump): 10000.25 - 10000 gives 30.25 MHz. 29.75 MHz is the mirror below 30
  // MHz, which a wrong offset sign would fill. 30.30 lies between the components, where no line
  // was put.
  const double lo = dft_magnitude(x, dt, 30.25e6), hi = dft_magnitude(x, dt, 30.35e6);
  const double mid = dft_magnitude(x, dt, 30.30e6), image = dft_magnitude(x, dt, 29.75e6);
  EXPECT_GT(lo, 5 * image);
  EXPECT_GT(hi, 5 * image);
  EXPECT_GT(lo, 1.5 * mid);
  EXPECT_GT(hi, 1.5 * mid);
  // First point: both components at full amplitude, cos(0) = 1.
  EXPECT_EQ(x[0], 2000);
}

TEST(Mkspec, NoiseIsDeterministicAndBaselineAdds) {
  mkspec::Settings s;
  // The points come from the Noise object passed in, so equal seeds give equal records and seed 43
  // gives different ones.
  s.points = 200;
  s.noise = 50;
  s.seed = 42;
  mkspec::Noise n1(42), n2(42), n3(43);
  const auto a = mkspec::fid_points(s, 9000.0, n1), b = mkspec::fid_points(s, 9000.0, n2);
  const auto c = mkspec::fid_points(s, 9000.0, n3);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  double sum2 = 0;
  for (int32_t v : a) sum2 += static_cast<double>(v) * v;
  // With no lines and no baseline, the RMS of 200 points estimates sigma = 50; 10 allows for
  // sampling spread.
  EXPECT_NEAR(std::sqrt(sum2 / a.size()), 50.0, 10.0);

  mkspec::Settings base;
  // 101 points at 10 ns span t = 0 to 1 us, so i = 50 is t = 0.5 us.
  base.points = 101;
  base.base0 = 10;
  base.base1 = 2;    // per us
  base.base2 = 0.5;  // per us^2
  base.drift_amp = 100;
  base.drift_tau_us = 0.5;
  mkspec::Noise none;
  const auto y = mkspec::fid_points(base, 9000.0, none);
  for (int i : {0, 50, 100}) {
    const double t = i * 0.01;  // us
    // Worked example for i = 50: 10 + 1 + 0.125 + 100 e^-1 = 47.91, which lround makes 48.
    EXPECT_EQ(y[i], std::lround(10 + 2 * t + 0.5 * t * t + 100 * std::exp(-t / 0.5))) << i;
  }
}

TEST(Mkspec, SeriesNamesAndTimestamps) {
  // Only the last run of '#' is replaced: "a#b##" gives "a#b03". A number wider than its run
  // ("x#", 12) is not cut.
  EXPECT_EQ(mkspec::Campaign::expand("ft####.spk", 7), "ft0007.spk");
  EXPECT_EQ(mkspec::Campaign::expand("x#", 12), "x12");
  EXPECT_EQ(mkspec::Campaign::expand("a#b##", 3), "a#b03");
  EXPECT_EQ(mkspec::Campaign::expand("plain", 5), "plain5");

  TempDir dir;
  // "# three files" is a comment because a blank precedes it; the '#' inside "s##.x" is kept.
  // Three series files plus the foreign file make 4.
  EXPECT_EQ(testing::run_description(dir.path(),
                                     "points 60\nmtime 2000 30\n"
                                     "series s##.x 8000 0.5 3 # three files\n"
                                     "foreign note.txt \"  kept  \"\n"),
            4);
  namespace fs = std::filesystem;
  const auto t = [&](const char* n) {
    struct stat sb;
    EXPECT_EQ(stat(dir.file(n).c_str(), &sb), 0);
    return static_cast<long>(sb.st_mtime);
  };
  // Every emitted file, the foreign one included, advances the time by the step of 30: 2000, 2030,
  // 2060, 2090.
  EXPECT_EQ(t("s01.x"), 2000);
  EXPECT_EQ(t("s02.x"), 2030);
  EXPECT_EQ(t("s03.x"), 2060);
  EXPECT_EQ(t("note.txt"), 2090);
  // Quoted text keeps its blanks exactly; emit adds the newline.
  EXPECT_EQ(slurp(dir.file("note.txt")), "  kept  \n");
  const std::string f = slurp(dir.file("s02.x"));
  // 512 header bytes plus 60 int32 points.
  ASSERT_EQ(f.size(), 512u + 60 * 4);
  double pump;
  // Offset 320 = 256 text bytes + 32 int16 words, which is RP(1), the pump; file 2 has 8000 + 1 *
  // 0.5.
  std::memcpy(&pump, f.data() + 320, 8);
  EXPECT_EQ(pump, 8000.5);
  // Date and time from the timestamp 2030 s (00:33:50) after 1970-01-01 00:00:00 UTC.
  EXPECT_EQ(f.substr(30, 16), "01.01.1970003350");
}

TEST(Mkspec, DescriptionErrorsNameTheLine) {
  TempDir dir;
  // Each case pairs a description with a fragment its error must contain. The last case fails in
  // emit, which rejects names holding '/'.
  const std::pair<const char*, const char*> bad[] = {
      {"points 4096\nfrobnicate 3\n", "line 2: frobnicate"},
      {"points 0\n", "line 1: points"},
      {"line 9000 1\n", "line 1: line"},
      {"file onlyname\n", "line 1: file"},
      {"unit mV\n", "line 1: unit"},
      {"file sub/x 9000\n", "sub/x"},
  };
  for (const auto& [desc, want] : bad) {
    SCOPED_TRACE(desc);
    // A fresh Campaign per case, so settings from one case do not carry into the next.
    mkspec::Campaign c(dir.path());
    std::istringstream in(desc);
    std::string err;
    EXPECT_FALSE(c.run(in, &err));
    EXPECT_NE(err.find(want), std::string::npos) << err;
  }
}

// The demo campaign the build writes reads back whole, in pump order.
TEST(Mkspec, DemoCampaignReadsBack) {
  TempDir dir;
  // TORVE_SOURCE_DIR comes from the build and points at the source tree.
  std::ifstream in(std::string(TORVE_SOURCE_DIR) + "/tools/demo.desc");
  ASSERT_TRUE(in);
  mkspec::Campaign c(dir.path());
  std::string err;
  ASSERT_TRUE(c.run(in, &err)) << err;
  auto st = std::make_unique<SpectrumStore>();
  testing::RecordingConsole con;
  const int n = read_campaign(*st, con, dir.path(), &err);
  ASSERT_EQ(n, c.files());
  ASSERT_GE(n, 50);
  for (int p = 1; p <= n; ++p) {
    EXPECT_EQ(st->NPTSK[st->INDX[p]], 4096);
    if (p > 1) {
      // The records must come back in strictly increasing pump order.
      EXPECT_LT(st->FPUMP[p - 1], st->FPUMP[p]);
    }
    EXPECT_GT(st->AMPSEG[p][4], 0.0f);
  }
}

TEST(Mkspec, CommandLine) {
  TempDir dir;
  std::ofstream(dir.file("d.desc")) << "points 64\nfile one 9000\n";
  auto run = [&](std::vector<std::string> args) {
    // MKSPEC_BIN becomes argv[0] of the child.
    args.insert(args.begin(), MKSPEC_BIN);
    const auto r = torve::testing::run_program(args, dir.path());
    EXPECT_FALSE(r.timed_out);
    return r.status;
  };
  // No arguments gives the usage and status 2; an unopenable description gives 1; success gives 0
  // and creates the missing out directory.
  EXPECT_EQ(run({}), 2);
  EXPECT_EQ(run({dir.file("none.desc"), dir.file("out")}), 1);
  EXPECT_EQ(run({dir.file("d.desc"), dir.file("out")}), 0);
  EXPECT_EQ(std::filesystem::file_size(dir.file("out/one")), 512u + 64 * 4);
}

// The demo campaign written with --demo is the one the description in the source tree
// gives, file for file, modification times included; it never goes into a directory that
// holds files already.
TEST(Mkspec, DemoCampaignFromTheBuiltInDescription) {
  namespace fs = std::filesystem;
  TempDir dir;
  auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), MKSPEC_BIN);
    const auto r = torve::testing::run_program(args, dir.path());
    EXPECT_FALSE(r.timed_out);
    return r.status;
  };
  ASSERT_EQ(run({TORVE_SOURCE_DIR "/tools/demo.desc", dir.file("from_desc")}), 0);
  ASSERT_EQ(run({"--demo", dir.file("demo")}), 0);
  // The built-in description writes exactly 100 files.
  EXPECT_EQ(slurp(dir.file("stdout.txt")),
            "mkspec: 100 files written to " + dir.file("demo") + "\n");
  // An empty directory takes it too.
  fs::create_directory(dir.file("empty"));
  ASSERT_EQ(run({"--demo", dir.file("empty")}), 0);

  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.file("from_desc"))) {
    names.push_back(e.path().filename().string());
  }
  ASSERT_EQ(names.size(), 100u);
  for (const std::string where : {"demo", "empty"}) {
    size_t count = 0;
    for (const auto& e : fs::directory_iterator(dir.file(where))) {
      ++count;
      const std::string name = e.path().filename().string();
      SCOPED_TRACE(where + "/" + name);
      const fs::path same = fs::path(dir.file("from_desc")) / name;
      ASSERT_TRUE(fs::exists(same));
      // Every demo file must match its counterpart byte for byte and in modification time.
      EXPECT_EQ(slurp(e.path().string()), slurp(same.string()));
      EXPECT_EQ(fs::last_write_time(e.path()), fs::last_write_time(same));
    }
    EXPECT_EQ(count, names.size());
  }

  // A directory in use keeps its files; a plain file is no directory.
  fs::create_directory(dir.file("used"));
  // A directory holding a file, and a path that is a plain file, must both be refused with status
  // 1.
  std::ofstream(dir.file("used/ft0001.spk")) << "measured";
  std::ofstream(dir.file("plain")) << "plain";
  for (const std::string& target : {dir.file("used"), dir.file("plain")}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(run({"--demo", target}), 1);
    EXPECT_EQ(slurp(dir.file("stderr.txt")),
              "mkspec: " + target +
                  " is not empty; the demo campaign goes into a new or empty directory\n");
  }
  EXPECT_EQ(slurp(dir.file("used/ft0001.spk")), "measured");
  // Together with the count below, this shows only the original file remains in the directory.
  EXPECT_EQ(fs::directory_iterator(dir.file("used"))->path().filename(), "ft0001.spk");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("used")), fs::directory_iterator()), 1);
  EXPECT_EQ(slurp(dir.file("plain")), "plain");

  // --help is a usage, not an error; a wrong count of arguments is.
  EXPECT_EQ(run({"--help"}), 0);
  // --help prints the usage on stdout with status 0; "--demo" without DIR is two arguments, which
  // is the usage error, status 2.
  EXPECT_NE(slurp(dir.file("stdout.txt")).find("--demo DIR"), std::string::npos);
  EXPECT_EQ(run({"--demo"}), 2);
}

}  // namespace
}  // namespace torve
