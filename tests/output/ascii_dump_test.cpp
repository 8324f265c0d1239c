// The interferogram dump: every line of the ".int" text checked against the layout with
// values computed here, the file written and overwritten through the one writer, a failed
// write that keeps the earlier file, and the confirmation screen.
#include "output/ascii_dump.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "display/backends.hpp"
#include "display/display.hpp"
#include "state/program_state.hpp"
#include "support/keys_run.hpp"
#include "support/spectra.hpp"

namespace torve {
namespace {

using testing::TempDir;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string fixed(double v, int w, int d) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*.*f", w, d, v);
  return buf;
}

// A current record of 300 points, 20 ns apart, 1 uV per unit, at position 2.
void make_record(ProgramState& ps, int nskb, int nske) {
  SpectrumStore& st = ps.store;
  st.NSPEC = 2;
  st.FILNAM[2] = "ramp0001.spk";
  st.FPUMP[2] = 12345.6789012;
  st.NPTS = 300;
  st.NSKB = nskb;
  st.NSKE = nske;
  st.XSTEP = 2e-8f;
  st.YSTEP = 1e-6f;
  for (int k = 1; k <= 300; ++k) st.IWORK[k] = 37 * ((k * 53) % 200) - 3000;
  ps.intview.IMIN = -2500;
  ps.intview.IMAX = 4200;
}

TEST(InterferogramDump, EveryLineFollowsTheLayout) {
  struct Case {
    int nskb, nske;
  } cases[] = {{40, 25}, {0, 5}, {0, 0}, {299, 0}};
  for (const auto& c : cases) {
    ProgramState ps;
    make_record(ps, c.nskb, c.nske);
    const SpectrumStore& st = ps.store;
    const std::vector<std::string> L = lines_of(interferogram_dump_text(st, 2, -2500, 4200));
    ASSERT_EQ(L.size(), 300u + 16) << c.nskb;
    const float tau = 2e-8f * 1e6f;
    const double u = 1e-6f * 1000.0;
    const std::string rule = "!" + std::string(50, '-');
    EXPECT_EQ(L[0], "! Interferogram from file:  ramp0001.spk");
    EXPECT_EQ(L[1], "!");
    EXPECT_EQ(L[2], rule);
    EXPECT_EQ(L[3], "!");
    EXPECT_EQ(L[4], "!     Pump frequency/MHz =" + fixed(12345.6789012, 15, 6));
    EXPECT_EQ(L[5], "! Point spacing/microsec =" + fixed(2e-8f / 1e-6f, 15, 6));
    EXPECT_EQ(L[6], "! Cutoff points/microsec =" + fixed(c.nskb * tau, 15, 6) + "," +
                        fixed((300 - c.nske) * tau, 15, 6));
    EXPECT_EQ(L[7], "!    Last point/microsec =" + fixed(300 * tau, 15, 6));
    EXPECT_EQ(L[8], "!       Intensity limits = " + fixed(-2500 * u, 15, 6) + "," +
                        fixed(4200 * u, 15, 6));
    EXPECT_EQ(L[9], "!");
    EXPECT_EQ(L[10], "!      used for FFT");
    EXPECT_EQ(L[11], "!           |         excluded");
    EXPECT_EQ(L[12], "!           |         |");
    EXPECT_EQ(L[13], "! Time/us   Voltage/mV");
    EXPECT_EQ(L[14], "!");
    const std::string star = "         *     ";
    int both = 0;
    for (int k = 1; k <= 300; ++k) {
      const std::string t = fixed(static_cast<float>(k) * tau, 6, 2);
      const std::string v = fixed(st.IWORK[k] * u, 15, 5);
      const bool used = k > c.nskb && k <= 300 - c.nske;
      const bool boundary = k == c.nskb || k == 300 - c.nske;
      both += boundary;
      const std::string want = boundary ? t + v + v : used ? t + v + star : t + star + v;
      ASSERT_EQ(L[static_cast<size_t>(14 + k)], want) << "point " << k << " cutoffs " << c.nskb;
    }
    // Both boundary points, except a leading cutoff of 0, which has no point 0.
    EXPECT_EQ(both, c.nskb == 0 ? 1 : 2);
    EXPECT_EQ(L.back(), rule);
  }
}

class DumpFile : public ::testing::Test {
 protected:
  // Runs the dump on a display with the keys; whether the file was written.
  bool dump(const std::string& keys) {
    return testing::run_on_keys(keys, dir_.path(),
                                [&](Display& d) { return dump_interferogram(d, ps_, 2); });
  }

  TempDir dir_;
  ProgramState ps_;
};

TEST_F(DumpFile, WrittenAndOverwrittenInTheSpectraDirectory) {
  make_record(ps_, 40, 25);
  ps_.DIRNAM = dir_.path();
  const std::string path = dir_.file("ramp0001.spk.int");
  EXPECT_EQ(dump_path(dir_.path(), ps_.store, 2, ".int"), path);
  EXPECT_TRUE(dump("<ENTER>"));
  EXPECT_EQ(slurp(path), interferogram_dump_text(ps_.store, 2, -2500, 4200));

  // The same spectrum again with other cutoffs: the file is replaced.
  ps_.store.NSKB = 10;
  ps_.store.NSKE = 100;
  EXPECT_TRUE(dump("<ENTER>"));
  const std::vector<std::string> L = lines_of(slurp(path));
  ASSERT_EQ(L.size(), 316u);
  EXPECT_EQ(L[6], "! Cutoff points/microsec =" + fixed(10 * (2e-8f * 1e6f), 15, 6) + "," +
                      fixed(200 * (2e-8f * 1e6f), 15, 6));
  // Nothing else is left in the directory (no temporary file).
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_.path())) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST_F(DumpFile, ConfirmationScreen) {
  make_record(ps_, 40, 25);
  ps_.DIRNAM = dir_.path();
  // Keys other than ENTER leave the screen up.
  EXPECT_TRUE(dump("x <snap c><ENTER>"));
  const std::vector<std::string> rows = lines_of(slurp(dir_.file("c.txt")));
  ASSERT_EQ(rows.size(), 30u);
  EXPECT_EQ(rows[1], "_____A S C I I  output" + std::string(58, '_'));
  EXPECT_EQ(rows[5].substr(0, 58), "          Data has been written to file:  ramp0001.spk.int");
  EXPECT_EQ(rows[7].substr(0, 73),
            "          This file contains the current interferogram as a simple multi-");
  EXPECT_EQ(rows[8].substr(0, 32), "          column ASCII printout.");
  // Names programs every user can have.
  EXPECT_EQ(rows[10], "          Any plotting program reads this file (gnuplot, numpy); lines" +
                          std::string(10, ' '));
  EXPECT_EQ(rows[11].substr(0, 42), "          beginning with \"!\" are comments.");
  EXPECT_EQ(rows[12], std::string(80, ' '));
  EXPECT_EQ(rows[16].substr(0, 33), "          Press ENTER to continue");

  // The word is the caller's, and a short name fills its 16-character field.
  std::string err;
  auto backend = make_headless_backend("<snap f><ENTER>", dir_.path(), &err);
  ASSERT_TRUE(backend) << err;
  {
    Display d(*backend, WindowConfig{});
    show_dump_confirmation(d, "a.fre", "FFT");
  }
  const std::vector<std::string> f = lines_of(slurp(dir_.file("f.txt")));
  EXPECT_EQ(f[5].substr(0, 58), "          Data has been written to file:  a.fre           ");
  EXPECT_EQ(f[7].substr(0, 63), "          This file contains the current FFT as a simple multi-");
}

TEST_F(DumpFile, FailedWriteKeepsTheEarlierFile) {
  make_record(ps_, 40, 25);
  ps_.DIRNAM = dir_.path();
  // A directory where the file would go: the finished file cannot be renamed over it.
  std::filesystem::create_directory(dir_.file("ramp0001.spk.int"));
  std::ofstream(dir_.file("ramp0001.spk.int/inside")) << "keep\n";
  EXPECT_FALSE(dump("<snap m><ENTER>"));
  const std::string shown = slurp(dir_.file("m.txt"));
  EXPECT_NE(shown.find("***** Cannot write file: " + dir_.file("ramp0001.spk.int")),
            std::string::npos)
      << shown;
  EXPECT_EQ(shown.find("Data has been written"), std::string::npos);
  EXPECT_EQ(slurp(dir_.file("ramp0001.spk.int/inside")), "keep\n");
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_.path())) ++entries;
  EXPECT_EQ(entries, 3);  // the directory and the snapshot: no temporary file left
}

}  // namespace
}  // namespace torve
