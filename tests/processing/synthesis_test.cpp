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
#include "support/store_record.hpp"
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
  double level = 0;  // a noise level for the noise-corrected mode

  // Puts a record at position p (slot p) with the after-reading cutoffs 0 and 5.
  void put(int p, double pump, const std::vector<int32_t>& pts, int32_t naver = 100) {
    st->NSPEC = std::max(st->NSPEC, p);
    testing::put_record(*st, p, pump, pts, naver);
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

TEST(Coadd, NodesAreTheSpectrumPointsThemselves) {
  // A spectrum that rises linearly with its point number: the parabola through any three
  // neighbours is that line, so every grid point receives exactly the value of the line
  // at its own frequency, pump frequencies and spacings of any digits alike.
  struct Case {
    double pump, sdf;
  } cases[] = {{9000.3, 0.01}, {12345.678901, 0.0037}, {16000.0001, 0.00013}, {8000.5, 0.05}};
  for (const auto& c : cases) {
    SynthesisState sy;
    sy.SBW = 1.5;
    sy.SDF = c.sdf;
    synthesis_grid(sy, c.pump, c.pump);
    const int32_t nsp = 8192;
    const double s = 6.103515625e-3;  // MHz: 10 ns sampling, 16384 points
    std::vector<float> spec(nsp + 2);
    for (int j = 1; j <= nsp; ++j) spec[static_cast<size_t>(j)] = static_cast<float>(j);
    coadd(sy, c.pump, spec.data(), nsp, s);
    // The band: grid points trunc((pump - SF0 -+ SBW/2) / SDF), within the grid.
    const auto band_end = [&](double half) {
      return static_cast<int64_t>(std::trunc((c.pump - sy.SF0 + half) / sy.SDF));
    };
    const int64_t klast = std::min(band_end(sy.SBW / 2), sy.NSYN);
    ASSERT_GE(klast, sy.NSYN - 1);
    for (int64_t k = std::max<int64_t>(band_end(-sy.SBW / 2), 1); k <= klast; ++k) {
      const double x = sy.SF0 + static_cast<double>(k - 1) * sy.SDF;
      const double want = (x - (c.pump - 30)) / s + 1;  // the point number at x
      ASSERT_NEAR(sy.SYN[k], want, 1e-9 * want) << c.pump << " at " << x;
    }
  }
}

TEST(SynthesisMode3, EveryPointRecomputedAndBlankingWithoutEffect) {
  // Mode 3: the same spectra with blanking on and off give the same display spectra and
  // the same synthetic spectrum; mode 1 with a band wide enough for the spurious-line
  // positions differs. Every spectrum takes the one noise level it is given.
  auto run = [](int mode, int blank, double sbw) {
    auto b = std::make_unique<Bench>();
    b->put_fid(1, 9000);
    b->put_fid(2, 9000.5);
    b->first_settings();
    b->sy->SBW = sbw;
    synthesis_grid(*b->sy, 9000, 9000.5);
    b->ds->BLANK = blank;
    RecordingConsole con;
    // The level of the noise-corrected mode: the first spectrum's own estimate.
    EXPECT_TRUE(transform_synthesis_record(*b->sy, *b->st, *b->fs, 1, 0, con));
    b->level = synthesis_noise_level(*b->fs);
    coadd_synthesis_record(*b->sy, *b->fs, *b->ds, 9000, mode, b->level);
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

    // Every point, the zero-frequency region too, from PWR with the level given.
    const double level = on->level;
    ASSERT_GT(level, 0);
    auto expect_recomputed = [&](const Bench& b) {
      int nonzero_low = 0;
      for (int j = 1; j <= nsp; ++j) {
        const double p = b.fs->PWR[j];
        const float want = static_cast<float>(
            std::max(0.0, std::sqrt(std::fabs(p - level)) - 0.707 * std::sqrt(level)));
        ASSERT_EQ(b.ds->SPEC[j], want) << j;
        if (j <= 164 && want > 0) ++nonzero_low;
      }
      EXPECT_GT(nonzero_low, 0) << "the low region is not blanked";
    };
    expect_recomputed(*on);

    // The next spectrum, and any later one, takes the same level: it does not drift.
    RecordingConsole con;
    for (int again = 0; again < 3; ++again) {
      ASSERT_TRUE(synthesise_position(*on->sy, *on->st, *on->fs, *on->ds, 2, 3, 0, level, con));
      EXPECT_EQ(on->ds->PNOISE, level);
      expect_recomputed(*on);
    }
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

TEST(Synths, OutcomeAndTheScreensNoiseLevel) {
  // Three records; in manual mode points 600..1000: the 512-point record ends before
  // them and is left out.
  Bench b;
  b.put_fid(1, 9000, 1024);
  b.put_fid(2, 9000.5, 512);
  b.put_fid(3, 9001, 1024);
  b.first_settings();
  b.sy->NZSYN = 5;  // 1024 points fill 1024: n = 5 fits 32768, not lowered
  b.sy->ICUTM = 1;
  b.sy->ICUT1 = 600;
  b.sy->ICUT2 = 1000;
  b.ds->PNOISE = 12.5;  // the FFT screen's own level
  b.ds->ANOFF = 2.5;
  RecordingConsole con;
  SynthesisOutcome o;
  ASSERT_TRUE(SYNTHS(*b.sy, *b.st, *b.fs, *b.ds, 3, 11, con, &o));
  EXPECT_EQ(o.used, 2);
  EXPECT_EQ(o.left_out, 1);
  EXPECT_EQ(o.NSKB, 599);
  EXPECT_EQ(o.last_used, 1000);
  EXPECT_EQ(o.decay, 0);  // a growing decay set elsewhere is not applied
  EXPECT_EQ(o.n, 5);
  // The level is the first record's own estimate; the screen's level is back.
  Bench one;
  one.put_fid(1, 9000, 1024);
  *one.sy = *b.sy;
  ASSERT_TRUE(transform_synthesis_record(*one.sy, *one.st, *one.fs, 1, 11, con));
  EXPECT_EQ(o.PNOISE, synthesis_noise_level(*one.fs));
  EXPECT_GT(o.PNOISE, 0);
  EXPECT_EQ(b.ds->PNOISE, 12.5);
  EXPECT_EQ(b.ds->ANOFF, 2.5);

  // n = 5 asked of 4096-point records: the transform used 4, and the outcome says so;
  // an attenuating decay is applied and named.
  Bench big;
  big.put_fid(1, 9000, 4096);
  big.first_settings();
  big.sy->NZSYN = 5;
  ASSERT_TRUE(SYNTHS(*big.sy, *big.st, *big.fs, *big.ds, 1, -300, con, &o));
  EXPECT_EQ(o.n, 4);
  EXPECT_EQ(o.decay, -300);
  EXPECT_EQ(o.left_out, 0);
  EXPECT_EQ(o.used, 1);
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
