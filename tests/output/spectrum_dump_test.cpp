// The spectrum dump: the ".fre" text against the layout with values computed here (the
// window's points only, absolute frequencies, U unscaled and Y scaled to the range of the
// interferogram in millivolts), the range taken from the right spectrum, and the file
// written, confirmed, or reported when it cannot be.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "display/backends.hpp"
#include "display/display.hpp"
#include "output/ascii_dump.hpp"
#include "state/program_state.hpp"
#include "support/fid_reference.hpp"
#include "support/keys_run.hpp"
#include "support/spectra.hpp"
#include "support/text_files.hpp"

namespace torve {
namespace {

using testing::lines_of;
using testing::slurp;
using testing::TempDir;

std::string cfmt(const char* f, double v) { return testing::printed(f, v); }

constexpr double kPump = 9000.123456;
constexpr double kDfft = 50.0;  // kHz per spectrum point
constexpr int kNsp = 1000;

// A spectrum on the FFT screen: a record of 300 points at position 1 (1 nV per unit,
// cutoffs 0 and 5), and a display spectrum of 1000 points 50 kHz apart whose highest point
// (index 100, at 4950 kHz) lies outside the window 25000..35000 kHz.
void make_spectrum(ProgramState& ps, int mode) {
  SpectrumStore& st = ps.store;
  st.NSPEC = 1;
  st.FILNAM[1] = "abc.spk";
  st.FPUMP[1] = kPump;
  st.YSTEP = 1e-9f;
  st.NPTS = 300;
  st.NSKB = 0;
  st.NSKE = 5;
  for (int i = 1; i <= 300; ++i) st.IWORK[static_cast<size_t>(i)] = 20 * ((i * 53) % 97) - 700;
  ps.fft.NSP = kNsp;
  ps.fft.DFFT = kDfft;
  for (int i = 1; i <= kNsp; ++i) {
    ps.spec.SPEC[static_cast<size_t>(i)] = 10.0f + static_cast<float>((i * 37) % 101) * 0.25f;
  }
  ps.spec.SPEC[100] = 812.5f;
  ps.fftview.DMODE = mode;
  ps.fftview.XLEFT = 25000;
  ps.fftview.XRIGHT = 35000;
  ps.fftview.VMAX = 1234.5f;
}

// The range of the points in use of make_spectrum's record: points 1..295.
std::pair<int32_t, int32_t> record_range(const ProgramState& ps) {
  const auto* w = ps.store.IWORK.data();
  return {*std::min_element(w + 1, w + 296), *std::max_element(w + 1, w + 296)};
}

std::vector<std::string> header(int mode, float vmax) {
  const char* heading[] = {"!  Power", "!  Amplitude", "!  Amplitude modified"};
  const char* word[] = {"  Power", "Amplitude", "Amplitude modified"};
  return {std::string(heading[mode - 1]) + " FFT of interferogram from:  abc.spk     ",
          "!",
          "!" + std::string(50, '-'),
          "!",
          "! Pump frequency    =" + cfmt("%15.6f", kPump),
          "! Display maximum   =" + cfmt("%15.6f", vmax),
          "!",
          std::string("! Frequency   ") + word[mode - 1],
          "!"};
}

TEST(SpectrumDump, WindowPointsUnscaledForU) {
  for (int mode : {1, 2, 3}) {
    ProgramState ps;
    make_spectrum(ps, mode);
    EXPECT_EQ(spectrum_dump_scale(ps, false), 1.0f);
    const std::vector<std::string> L = lines_of(spectrum_dump_text(ps, 1, 1.0f));
    const std::vector<std::string> head = header(mode, 1234.5f);
    ASSERT_GE(L.size(), head.size());
    for (size_t i = 0; i < head.size(); ++i) EXPECT_EQ(L[i], head[i]) << "line " << i + 1;
    // Points 501..701 lie at 25000..35000 kHz.
    ASSERT_EQ(L.size(), head.size() + 201 + 1);
    for (int i = 501; i <= 701; ++i) {
      const double mhz = (i - 1) * kDfft / 1000 + kPump - 30;
      const std::string want =
          cfmt("%11.4f", mhz) + cfmt("%12.4E", ps.spec.SPEC[static_cast<size_t>(i)]);
      ASSERT_EQ(L[head.size() + static_cast<size_t>(i - 501)], want) << "point " << i;
    }
    EXPECT_EQ(L.back(), "!" + std::string(50, '-'));
  }
}

TEST(SpectrumDump, YScalesTheHighestPointToTheRangeInMillivolts) {
  ProgramState ps;
  make_spectrum(ps, 2);
  // The window takes in the highest point (index 100, 4950 kHz).
  ps.fftview.XLEFT = 4900;
  ps.fftview.XRIGHT = 5100;
  const auto [lo, hi] = record_range(ps);
  const double mv = 1e-9 * 1000 * (hi - lo);  // the interferogram's range, millivolts
  const float s = spectrum_dump_scale(ps, true);
  EXPECT_NEAR(s * 812.5f, mv, mv * 1e-6);
  const std::vector<std::string> L = lines_of(spectrum_dump_text(ps, 1, s));
  ASSERT_EQ(L.size(), 9u + 5 + 1);  // points 99..103
  for (int i = 99; i <= 103; ++i) {
    const std::string line = L[9 + static_cast<size_t>(i - 99)];
    EXPECT_EQ(line.substr(0, 11), cfmt("%11.4f", (i - 1) * kDfft / 1000 + kPump - 30));
    const double v = std::stod(line.substr(11));
    const double want = mv * ps.spec.SPEC[static_cast<size_t>(i)] / 812.5;
    EXPECT_NEAR(v, want, std::fabs(want) * 1e-4) << line;
  }
  EXPECT_EQ(L[10].substr(11), cfmt("%12.4E", mv));  // the highest point itself
}

TEST(SpectrumDump, RangeOfThisVisitOrComputedFromTheRecord) {
  ProgramState ps;
  make_spectrum(ps, 1);
  const auto [lo, hi] = record_range(ps);
  // Not measured in this visit: the range of this record, even with an earlier spectrum's
  // range still kept.
  ps.intview.IMIN = -5;
  ps.intview.IMAX = 7;
  ps.intview.measured = false;
  PointRange r = interferogram_range(ps);
  EXPECT_EQ(r.IMIN, lo);
  EXPECT_EQ(r.IMAX, hi);
  // Measured in this visit: what the screen found.
  ps.intview.measured = true;
  r = interferogram_range(ps);
  EXPECT_EQ(r.IMIN, -5);
  EXPECT_EQ(r.IMAX, 7);
  const float m = 812.5f;
  EXPECT_EQ(spectrum_dump_scale(ps, true), 1e-9f * 1000.0f * 12.0f / m);
}

TEST(SpectrumDump, EmptyWindowAndZeroSpectrum) {
  ProgramState ps;
  make_spectrum(ps, 1);
  // Between two points: the header and the closing line only.
  ps.fftview.XLEFT = 25010;
  ps.fftview.XRIGHT = 25040;
  std::vector<std::string> L = lines_of(spectrum_dump_text(ps, 1, 1.0f));
  ASSERT_EQ(L.size(), 10u);
  EXPECT_EQ(L[8], "!");
  EXPECT_EQ(L[9], "!" + std::string(50, '-'));

  // A spectrum without signal: Y writes zeros.
  ps.fftview.XLEFT = 25000;
  ps.fftview.XRIGHT = 25200;
  std::fill(ps.spec.SPEC.begin(), ps.spec.SPEC.end(), 0.0f);
  const float s = spectrum_dump_scale(ps, true);
  EXPECT_EQ(s, 0.0f);
  L = lines_of(spectrum_dump_text(ps, 1, s));
  ASSERT_EQ(L.size(), 9u + 5 + 1);
  for (size_t i = 9; i < 14; ++i) EXPECT_EQ(L[i].substr(11), "  0.0000E+00") << L[i];
}

class FreFile : public ::testing::Test {
 protected:
  bool dump(const std::string& keys, bool scaled) {
    return testing::run_on_keys(keys, dir_.path(),
                                [&](Display& d) { return dump_spectrum(d, ps_, 1, scaled); });
  }

  TempDir dir_;
  ProgramState ps_;
};

TEST_F(FreFile, WrittenOverwrittenAndConfirmed) {
  make_spectrum(ps_, 2);
  ps_.DIRNAM = dir_.path();
  const std::string path = dir_.file("abc.spk.fre");
  EXPECT_TRUE(dump("<snap c><ENTER>", false));
  EXPECT_EQ(slurp(path), spectrum_dump_text(ps_, 1, 1.0f));
  const std::vector<std::string> rows = lines_of(slurp(dir_.file("c.txt")));
  ASSERT_EQ(rows.size(), 30u);
  EXPECT_EQ(rows[5].substr(0, 58), "          Data has been written to file:  abc.spk.fre     ");
  EXPECT_EQ(rows[7].substr(0, 63),
            "          This file contains the current FFT as a simple multi-");
  // Y replaces the U file.
  EXPECT_TRUE(dump("<ENTER>", true));
  EXPECT_EQ(slurp(path), spectrum_dump_text(ps_, 1, spectrum_dump_scale(ps_, true)));
}

TEST_F(FreFile, FailedWriteKeepsTheEarlierFile) {
  make_spectrum(ps_, 1);
  ps_.DIRNAM = dir_.path();
  std::filesystem::create_directory(dir_.file("abc.spk.fre"));
  std::ofstream(dir_.file("abc.spk.fre/inside")) << "keep\n";
  EXPECT_FALSE(dump("<snap m><ENTER>", false));
  const std::string shown = slurp(dir_.file("m.txt"));
  EXPECT_NE(shown.find("***** Cannot write file: " + dir_.file("abc.spk.fre")), std::string::npos)
      << shown;
  EXPECT_EQ(shown.find("Data has been written"), std::string::npos);
  EXPECT_EQ(slurp(dir_.file("abc.spk.fre/inside")), "keep\n");
}

}  // namespace
}  // namespace torve
