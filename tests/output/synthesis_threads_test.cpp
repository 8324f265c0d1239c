// The synthesis on several threads against the same synthesis on one: the file is byte for
// byte the same, and so are the outcome, the running count, and the current record and
// engine state it leaves, in every mode, with overlapping bands (where the order of the
// sums matters), decay weighting, unscaled intensities and records left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "output/synthetic_spectrum.hpp"
#include "processing/fft.hpp"
#include "processing/synthesis.hpp"
#include "support/recording_console.hpp"
#include "support/spectra.hpp"
#include "support/text_files.hpp"
#include "tools/mkspec_lib.hpp"

namespace torve {
namespace {

struct SynthesisRun {
  std::unique_ptr<SpectrumStore> st = std::make_unique<SpectrumStore>();
  std::unique_ptr<FftState> fs = std::make_unique<FftState>();
  std::unique_ptr<DisplaySpectrum> ds = std::make_unique<DisplaySpectrum>();
  std::unique_ptr<SynthesisState> sy = std::make_unique<SynthesisState>();
  testing::RecordingConsole con;
  SynthesisOutcome out;
  std::string file;
};

// 37 noisy records, pumps 0.25 MHz apart so that neighbouring bands overlap, of several
// lengths (the shortest ends before the manual cutoffs below), in reading order unlike
// the frequency order.
void fill(SpectrumStore& st) {
  mkspec::Settings s;
  s.noise = 25;
  const int n = 37;
  st.NSPEC = n;
  for (int p = 1; p <= n; ++p) {
    const int k = n + 1 - p;  // slot of position p
    const double pump = 9000.0 + 0.25 * (p - 1);
    s.points = p % 7 == 3 ? 400 : 512 + 256 * (p % 4);
    s.lines = {{pump + 0.31, 9000.0 + 300 * (p % 5), 80, 7}, {9004.6, 5000, 0, 4}};
    s.drift_amp = 500.0 * (p % 3);
    mkspec::Noise noise(static_cast<uint64_t>(p));
    const std::vector<int32_t> pts = mkspec::fid_points(s, pump, noise);
    st.FPUMP[p] = pump;
    st.INDX[p] = static_cast<int16_t>(k);
    st.NPTSK[k] = static_cast<int16_t>(pts.size());
    st.NSKIPB[k] = static_cast<int16_t>(p % 3);
    st.NSKIPE[k] = 5;
    st.XSTEPK[k] = 1e-8f;
    st.YSTEPK[k] = 1e-9f;
    st.NAVERK[k] = 50 + p;
    std::copy(pts.begin(), pts.end(), st.IDAT(k) + 1);
  }
}

struct Setting {
  const char* name;
  int32_t SMODE, NTAU, NZSYN, ICUTM, ICUT1, ICUT2, INOSC, BLANK;
};

void run(SynthesisRun& r, const Setting& c, int threads, const std::string& dir) {
  fill(*r.st);
  r.sy->SDF = 0.01;
  r.sy->SBW = 1.5;
  r.sy->NZSYN = c.NZSYN;
  r.sy->ICUTM = c.ICUTM;
  r.sy->ICUT1 = c.ICUT1;
  r.sy->ICUT2 = c.ICUT2;
  r.sy->INOSC = c.INOSC;
  r.sy->threads = threads;
  r.ds->BLANK = c.BLANK;
  r.ds->PNOISE = 3.25;  // the FFT screen's own level, to be left as it is
  r.ds->ANOFF = 1.25;
  synthesis_grid(*r.sy, r.st->FPUMP[1], r.st->FPUMP[r.st->NSPEC]);
  ASSERT_TRUE(SYNTHS(*r.sy, *r.st, *r.fs, *r.ds, c.SMODE, c.NTAU, r.con, &r.out));
  const std::string path = dir + "/" + std::to_string(threads) + kSyntheticSpectrumName;
  std::string err;
  ASSERT_TRUE(write_synthetic_spectrum(path, synthesis_header(*r.sy, r.out, c.SMODE), *r.sy, &err))
      << err;
  r.file = testing::slurp(path);
}

TEST(SynthesisThreads, FileAndStateAreThoseOfOneThread) {
  const Setting settings[] = {
      {"power", 1, 0, 4, 0, 0, 0, 0, -1},
      {"amplitude, blanked, n=3", 2, 0, 3, 0, 0, 0, 0, 1},
      {"modified amplitude with decay", 3, -300, 4, 0, 0, 0, 0, -1},
      {"manual cutoffs, one record in 7 left out", 1, 0, 2, 1, 450, 510, 0, 1},
      {"unscaled, modified amplitude, manual cutoffs", 3, 0, 5, 1, 430, 600, 1, -1},
  };
  testing::TempDir dir;
  for (const Setting& c : settings) {
    SCOPED_TRACE(c.name);
    SynthesisRun one, many;
    run(one, c, 1, dir.path());
    run(many, c, 4, dir.path());
    ASSERT_GT(one.file.size(), 1000u);
    EXPECT_TRUE(one.file == many.file) << "the files differ";
    const int64_t nsyn = one.sy->NSYN;
    EXPECT_EQ(0, std::memcmp(one.sy->SYN.data() + 1, many.sy->SYN.data() + 1,
                             sizeof(double) * static_cast<size_t>(nsyn)));
    EXPECT_EQ(one.con.text, many.con.text);
    EXPECT_EQ(one.out.used, many.out.used);
    EXPECT_EQ(one.out.left_out, many.out.left_out);
    EXPECT_EQ(one.out.n, many.out.n);
    EXPECT_EQ(one.out.PNOISE, many.out.PNOISE);
    // The current record and the engine as the last position left them.
    EXPECT_EQ(one.st->NPTS, many.st->NPTS);
    EXPECT_EQ(one.st->NSKB, many.st->NSKB);
    EXPECT_EQ(one.st->NSKE, many.st->NSKE);
    EXPECT_EQ(one.st->cutoffs_slot, many.st->cutoffs_slot);
    EXPECT_EQ(one.st->IWORK_changes, many.st->IWORK_changes);
    EXPECT_TRUE(std::equal(one.st->IWORK.begin() + 1, one.st->IWORK.begin() + 1 + one.st->NPTS,
                           many.st->IWORK.begin() + 1));
    EXPECT_EQ(one.fs->NFCALL, many.fs->NFCALL);
    EXPECT_EQ(one.fs->NFFT, many.fs->NFFT);
    EXPECT_EQ(one.fs->NSP, many.fs->NSP);
    EXPECT_EQ(0, std::memcmp(one.fs->PWR.data(), many.fs->PWR.data(),
                             sizeof(float) * static_cast<size_t>(one.fs->NSP + 1)));
    EXPECT_EQ(0, std::memcmp(one.ds->SPEC.data(), many.ds->SPEC.data(),
                             sizeof(float) * static_cast<size_t>(one.fs->NSP + 1)));
    EXPECT_EQ(many.ds->PNOISE, 3.25);
    EXPECT_EQ(many.ds->ANOFF, 1.25);
  }
}

// A console that ends the program at its third poll, as closing the window does.
class ClosingConsole : public testing::RecordingConsole {
 public:
  int polls = 0;
  void poll() override {
    if (++polls == 3) throw 42;
  }
};

TEST(SynthesisThreads, EndingDuringTheRunStopsEveryThread) {
  SynthesisRun r;
  fill(*r.st);
  r.sy->SDF = 0.01;
  r.sy->SBW = 1.5;
  r.sy->NZSYN = 4;
  r.sy->threads = 3;
  synthesis_grid(*r.sy, r.st->FPUMP[1], r.st->FPUMP[r.st->NSPEC]);
  ClosingConsole con;
  EXPECT_THROW(SYNTHS(*r.sy, *r.st, *r.fs, *r.ds, 1, 0, con), int);
  EXPECT_EQ(con.polls, 3);
  EXPECT_EQ(con.text, "\n\n    1    2    3");
}

TEST(SynthesisThreads, EveryCoreUnlessToldOtherwise) {
  SynthesisState sy;
  EXPECT_GE(synthesis_threads(sy), 1);
  sy.threads = 1;
  EXPECT_EQ(synthesis_threads(sy), 1);
  sy.threads = 6;
  EXPECT_EQ(synthesis_threads(sy), 6);
}

}  // namespace
}  // namespace torve
