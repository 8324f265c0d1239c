// The synthesis steps on records put straight into a store: the grid, the record as it is
// transformed (cutoffs, scaling, decay), the coaddition's band and its ends, the
// modified-amplitude recomputation, the running count and the capacity limit.
#include "processing/synthesis.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "processing/fft.hpp"
#include "support/recording_console.hpp"
#include "tools/mkspec_lib.hpp"

namespace torve {
namespace {

using testing::RecordingConsole;

// Everything a synthesis works on, fresh.
struct Bench {
  std::unique_ptr<SpectrumStore> st = std::make_unique<SpectrumStore>();
  std::unique_ptr<FftState> fs = std::make_unique<FftState>();
  std::unique_ptr<DisplaySpectrum> ds = std::make_unique<DisplaySpectrum>();
  std::unique_ptr<SynthesisState> sy = std::make_unique<SynthesisState>();

  // Puts a record at position p (slot p) with the after-reading cutoffs 0 and 5.
  void put(int p, double pump, const std::vector<int32_t>& pts, int32_t naver = 100) {
    st->NSPEC = std::max(st->NSPEC, p);
    st->FPUMP[p] = pump;
    st->INDX[p] = static_cast<int16_t>(p);
    st->NPTSK[p] = static_cast<int16_t>(pts.size());
    st->NSKIPB[p] = 0;
    st->NSKIPE[p] = 5;
    st->XSTEPK[p] = 1e-8f;
    st->YSTEPK[p] = 1e-9f;
    st->NAVERK[p] = naver;
    std::copy(pts.begin(), pts.end(), st->IDAT(p) + 1);
  }
  // A decay of two lines near the pump plus noise, as the spectrometer records it.
  void put_fid(int p, double pump, int npts = 1024) {
    mkspec::Settings s;
    s.points = npts;
    s.lines = {{pump + 0.3, 20000, 120, 8}, {pump - 0.45, 12000, 0, 5}};
    s.noise = 30;
    s.seed = static_cast<uint64_t>(p);
    mkspec::Noise noise(s.seed);
    put(p, pump, mkspec::fid_points(s, pump, noise));
  }
  // The menu's first values and the grid over the store's pump frequencies.
  void first_settings() {
    sy->SDF = 0.01;
    sy->SBW = 1.5;
    sy->NZSYN = 4;
    synthesis_grid(*sy, st->FPUMP[1], st->FPUMP[st->NSPEC]);
  }
};

TEST(SynthesisGrid, FirstPointSpanAndCount) {
  struct Case {
    double f1, fn, sbw, sdf;
    double sf0;
    int64_t nsyn;  // integer part of (fn - f1 + sbw)/sdf + 1, worked out by hand
  } cases[] = {
      {9000, 9001, 1.5, 0.01, 8999.25, 251},
      {9000, 9000, 1.5, 0.01, 8999.25, 151},  // one spectrum: SBW/SDF + 1
      {1000, 25000.123, 1.5, 0.01, 999.25, 2400163},
      {9000, 9001, 3.0, 0.2777, 8998.5, 15},
  };
  for (const auto& c : cases) {
    SynthesisState sy;
    sy.SBW = c.sbw;
    sy.SDF = c.sdf;
    synthesis_grid(sy, c.f1, c.fn);
    EXPECT_DOUBLE_EQ(sy.SF0, c.sf0);
    EXPECT_NEAR(sy.span, c.fn - c.f1 + c.sbw, 1e-9);
    EXPECT_EQ(sy.NSYN, c.nsyn) << c.f1 << " " << c.fn << " " << c.sdf;
  }
  // A spacing far too fine for the span counts beyond the capacity without overflowing.
  EXPECT_GT(synthesis_points(41000.0, 1e-15), static_cast<int64_t>(MAXSYN));
  EXPECT_EQ(synthesis_points(1.5, 0.01), 151);
}

TEST(SynthesisRecord, CutoffsScalingAndDecay) {
  Bench b;
  const std::vector<int32_t> pts = {7, -7, 300000, -1, 0, 2000000000, 5, 9, 11, 13};
  b.put(1, 9000, pts, 3);
  b.put(2, 9001, {1000, 1000, 1000, 1000}, 0);  // a header without averages
  b.st->NSKIPB[1] = 2;
  b.st->NSKIPE[1] = 1;

  // Auto mode: the record's own cutoffs; points scaled by 1000/3 in single precision and
  // truncated toward zero (not down); a value beyond the 32-bit range saturates.
  load_synthesis_record(*b.st, *b.sy, 1, 0);
  const SpectrumStore& st = *b.st;
  EXPECT_EQ(st.NPTS, 10);
  EXPECT_EQ(st.NSKB, 2);
  EXPECT_EQ(st.NSKE, 1);
  EXPECT_EQ(st.XSTEP, 1e-8f);
  EXPECT_EQ(st.YSTEP, 1e-9f);
  const float q = 1000.0f / 3.0f;
  for (int j = 1; j <= 10; ++j) {
    const float v = static_cast<float>(pts[j - 1]) * q;
    const int32_t want = v >= 2147483648.0f ? INT32_MAX : static_cast<int32_t>(std::trunc(v));
    EXPECT_EQ(st.IWORK[j], want) << j;
  }
  EXPECT_EQ(st.IWORK[1], 2333);
  EXPECT_EQ(st.IWORK[2], -2333);
  EXPECT_EQ(st.IWORK[6], INT32_MAX);

  // No averages counts as one.
  load_synthesis_record(*b.st, *b.sy, 2, 0);
  EXPECT_EQ(st.IWORK[1], 1000000);

  // Item 8: the points as stored.
  b.sy->INOSC = 1;
  load_synthesis_record(*b.st, *b.sy, 1, 0);
  for (int j = 1; j <= 10; ++j) EXPECT_EQ(st.IWORK[j], pts[j - 1]);

  // Manual mode: points ICUT1..ICUT2; a record shorter than ICUT2 is used to its end.
  b.sy->ICUTM = 1;
  b.sy->ICUT1 = 3;
  b.sy->ICUT2 = 8;
  load_synthesis_record(*b.st, *b.sy, 1, 0);
  EXPECT_EQ(st.NSKB, 2);
  EXPECT_EQ(st.NSKE, 2);
  b.sy->ICUT2 = 40;
  load_synthesis_record(*b.st, *b.sy, 1, 0);
  EXPECT_EQ(st.NSKB, 2);
  EXPECT_EQ(st.NSKE, 0);

  // A negative NTAU weights by exp(j/NTAU); a positive one is not applied.
  load_synthesis_record(*b.st, *b.sy, 1, -4);
  for (int j : {1, 3, 9}) {
    EXPECT_EQ(st.IWORK[j], static_cast<int32_t>(std::trunc(pts[j - 1] * std::exp(j / -4.0))));
  }
  load_synthesis_record(*b.st, *b.sy, 1, 11);
  for (int j = 1; j <= 10; ++j) EXPECT_EQ(st.IWORK[j], pts[j - 1]);
}

// A spectrum of ones: three-point interpolation gives 1 wherever a point is filled.
struct Flat {
  std::vector<float> spec;
  int32_t nsp;
  explicit Flat(int32_t n) : spec(static_cast<size_t>(n) + 2, 1.0f), nsp(n) {}
};

TEST(Coadd, BandEndsBeyondTheGridAreNotStored) {
  // 9000.3 and 9000.7 MHz lie 0.2 kHz off in single precision, below and above: with a
  // spacing of 50 Hz the bands reach points before the first and after the last.
  const double kSentinel = -12345.0;
  struct Case {
    double pump;
  } cases[] = {{9000.3}, {9000.7}};
  for (const auto& c : cases) {
    SynthesisState sy;
    sy.SBW = 1.5;
    sy.SDF = 0.00005;
    synthesis_grid(sy, c.pump, c.pump);
    ASSERT_EQ(sy.NSYN, 30001);
    sy.SYN[0] = kSentinel;
    sy.SYN[sy.NSYN + 1] = kSentinel;
    sy.SYN[sy.NSYN + 2] = kSentinel;
    sy.SYN[sy.NSYN + 3] = kSentinel;
    const float fp = static_cast<float>(c.pump);
    const double s = 6.103515625e-3;  // MHz: 10 ns sampling, 16384 points
    const double below = (static_cast<double>(fp) - sy.SF0 - sy.SBW / 2) / sy.SDF;
    const double above = (static_cast<double>(fp) - sy.SF0 + sy.SBW / 2) / sy.SDF;
    ASSERT_TRUE(below < -1 || above > sy.NSYN + 1) << "the case does not reach past the grid";
    Flat f(8192);
    coadd(sy, fp, f.spec.data(), f.nsp, s);
    EXPECT_EQ(sy.SYN[0], kSentinel);
    EXPECT_EQ(sy.SYN[sy.NSYN + 1], kSentinel);
    EXPECT_EQ(sy.SYN[sy.NSYN + 2], kSentinel);
    EXPECT_EQ(sy.SYN[sy.NSYN + 3], kSentinel);
    // The end the band reaches past still receives its own point.
    EXPECT_NEAR(below < 0 ? sy.SYN[1] : sy.SYN[sy.NSYN], 1.0, 1e-9);
  }
}

TEST(Coadd, OnlyPointsBetweenTheSpectrumEndsReceive) {
  // A band far wider than the spectrum (pump - 30 .. pump + 20 MHz): grid points whose
  // nearest spectrum point is the first or the last, or beyond, stay 0.
  SynthesisState sy;
  sy.SBW = 120;
  sy.SDF = 0.01;
  synthesis_grid(sy, 9000, 9000);
  const double s = 0.1;
  Flat f(500);  // 9000 - 30 .. 9000 - 30 + 49.9 MHz
  coadd(sy, 9000.0f, f.spec.data(), f.nsp, s);
  // Spectrum point j lies at first + (j - 1) s; the nearest point of x is 2 .. NSP - 1 from
  // first + s/2 to last - s/2.
  const double first = 9000 - 30, last = first + (f.nsp - 1) * s;
  int filled = 0;
  for (int64_t k = 1; k <= sy.NSYN; ++k) {
    const double x = sy.SF0 + static_cast<double>(k - 1) * sy.SDF;
    if (x < first + 0.4 * s || x > last - 0.4 * s) {
      EXPECT_EQ(sy.SYN[k], 0.0) << x;
    } else if (x > first + 0.6 * s && x < last - 0.6 * s) {
      EXPECT_NEAR(sy.SYN[k], 1.0, 1e-9) << x;
      ++filled;
    }
  }
  EXPECT_GT(filled, 4900);
  // A second spectrum on the same grid adds.
  coadd(sy, 9000.0f, f.spec.data(), f.nsp, s);
  EXPECT_NEAR(sy.SYN[6001], 2.0, 1e-9);  // 9000 MHz
}

TEST(SynthesisMode3, EveryPointRecomputedAndBlankingWithoutEffect) {
  // Mode 3: the same spectra with blanking on and off give the same display spectra and
  // the same synthetic spectrum; mode 1 with a band wide enough for the spurious-line
  // positions differs. The noise level of the second spectrum is the first one's offset.
  auto run = [](int mode, int blank, double sbw) {
    auto b = std::make_unique<Bench>();
    b->put_fid(1, 9000);
    b->put_fid(2, 9000.5);
    b->first_settings();
    b->sy->SBW = sbw;
    synthesis_grid(*b->sy, 9000, 9000.5);
    b->ds->BLANK = blank;
    RecordingConsole con;
    synthesise_position(*b->sy, *b->st, *b->fs, *b->ds, 1, mode, 0, con);
    return b;
  };
  for (int mode : {3, 1}) {
    auto on = run(mode, 1, 30), off = run(mode, -1, 30);
    const int32_t nsp = on->fs->NSP;
    ASSERT_EQ(nsp, 8192);
    bool same_spec = true, same_syn = true;
    for (int j = 1; j <= nsp; ++j) same_spec = same_spec && on->ds->SPEC[j] == off->ds->SPEC[j];
    for (int64_t k = 1; k <= on->sy->NSYN; ++k)
      same_syn = same_syn && on->sy->SYN[k] == off->sy->SYN[k];
    EXPECT_EQ(same_spec, mode == 3) << "mode " << mode;
    EXPECT_EQ(same_syn, mode == 3) << "mode " << mode;
    if (mode != 3) continue;

    // Every point, the zero-frequency region too, from PWR with PNOISE = 2 ANOFF**2.
    const DisplaySpectrum& ds = *on->ds;
    const double anoff = ds.ANOFF;
    ASSERT_GT(anoff, 0);
    EXPECT_DOUBLE_EQ(ds.PNOISE, 2 * anoff * anoff);
    int nonzero_low = 0;
    for (int j = 1; j <= nsp; ++j) {
      const double p = on->fs->PWR[j];
      const float want =
          static_cast<float>(std::max(0.0, std::sqrt(std::fabs(p - ds.PNOISE)) - anoff));
      ASSERT_EQ(ds.SPEC[j], want) << j;
      if (j <= 164 && want > 0) ++nonzero_low;
    }
    EXPECT_GT(nonzero_low, 0) << "the low region is not blanked";

    // The next spectrum keeps that noise level: no new estimate.
    RecordingConsole con;
    const double pnoise1 = ds.PNOISE;
    synthesise_position(*on->sy, *on->st, *on->fs, *on->ds, 2, 3, 0, con);
    EXPECT_DOUBLE_EQ(on->ds->ANOFF, std::sqrt(pnoise1) * 0.707);
    EXPECT_DOUBLE_EQ(on->ds->PNOISE, 2 * on->ds->ANOFF * on->ds->ANOFF);
  }
}

// Counts the polls and notes what had been written when each came.
class PollingConsole : public RecordingConsole {
 public:
  std::vector<std::string> at_poll;
  void poll() override { at_poll.push_back(text); }
};

TEST(Synths, RunningCountPolledAfterEachNumber) {
  Bench b;
  for (int p = 1; p <= 3; ++p) b.put_fid(p, 9000 + 0.5 * (p - 1), 512);
  b.first_settings();
  b.sy->SYN[5] = 99;  // an earlier synthesis
  PollingConsole con;
  ASSERT_TRUE(SYNTHS(*b.sy, *b.st, *b.fs, *b.ds, 1, 0, con));
  EXPECT_EQ(con.text, "\n\n    1    2    3");
  ASSERT_EQ(con.at_poll.size(), 3u);
  EXPECT_EQ(con.at_poll[0], "\n\n    1");
  EXPECT_EQ(con.at_poll[2], "\n\n    1    2    3");
  EXPECT_NE(b.sy->SYN[5], 99);
  // The current values are those of the last spectrum.
  EXPECT_EQ(b.st->NPTS, 512);
  EXPECT_EQ(b.st->NSKE, 5);
  EXPECT_EQ(b.fs->NFFT, 4);
}

TEST(Synths, GridBeyondCapacityComputesNothing) {
  Bench b;
  b.put_fid(1, 9000, 512);
  b.first_settings();
  b.sy->NSYN = MAXSYN + 1;
  b.sy->SYN[1] = 7;
  RecordingConsole con;
  EXPECT_FALSE(SYNTHS(*b.sy, *b.st, *b.fs, *b.ds, 1, 0, con));
  EXPECT_EQ(b.sy->SYN[1], 7);
  EXPECT_EQ(con.text, "");
  EXPECT_EQ(b.fs->NFCALL, 0);
}

}  // namespace
}  // namespace torve
