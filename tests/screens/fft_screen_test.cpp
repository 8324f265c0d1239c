// The FFT screen driven in-process by key scripts: the view it leaves behind (window,
// marker, mode, blanking), the working record after leaving, and the numbers it prints,
// checked against rules and spectra computed here.
#include "screens/fft_screen.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/read_campaign.hpp"
#include "core/fmt.hpp"
#include "display/backends.hpp"
#include "display/display.hpp"
#include "state/program_state.hpp"
#include "support/fft_visit.hpp"
#include "support/power_reference.hpp"
#include "support/recording_console.hpp"
#include "support/spectra.hpp"

namespace torve {
namespace {

using testing::TempDir;

using testing::Visit;

class FftScreenTest : public ::testing::Test {
 protected:
  void load(const std::string& desc) {
    testing::run_description(dir_.path(), desc);
    testing::RecordingConsole con;
    std::string err;
    ASSERT_GT(read_campaign(ps_->store, con, dir_.path(), &err), 0) << err;
  }

  // Opens position p as the Summary screen does and runs the keys; snapshots go to the
  // test's directory.
  Visit look(int p, const std::string& keys) {
    return testing::visit_fft_screen(*ps_, dir_.path(), p, keys);
  }

  // A fresh program state (a new run of the program) on the same directory.
  void restart() {
    ps_ = std::make_unique<ProgramState>();
    testing::RecordingConsole con;
    std::string err;
    ASSERT_GT(read_campaign(ps_->store, con, dir_.path(), &err), 0) << err;
  }

  std::string snap_text(const std::string& name) const {
    std::ifstream in(dir_.file(name + ".txt"));
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  const FftView& view() const { return ps_->fftview; }

  TempDir dir_;
  std::unique_ptr<ProgramState> ps_ = std::make_unique<ProgramState>();
};

const char* const kThree =
    "points 1024\nnoise 30 4\nline 10001.2 4000 60 6\nseries a##.spk 10000 0.25 3\n";

TEST_F(FftScreenTest, FirstVisitAndLaterVisitsKeepTheView) {
  load(kThree);
  Visit first = look(2, "");
  EXPECT_EQ(first.status, 3);
  EXPECT_EQ(view().XLEFT, 25000);
  EXPECT_EQ(view().XRIGHT, 35000);
  EXPECT_EQ(view().XMARK, 30000);
  EXPECT_EQ(view().DMODE, 1);
  EXPECT_EQ(ps_->spec.BLANK, -1);

  // Narrow, move the marker, amplitude mode, blanking on; leave; open another spectrum.
  Visit changed = look(2, "eKTB<ENTER>");
  EXPECT_EQ(changed.status, 0);
  const FftView left = view();
  const double w = 0.33 * 10000;
  EXPECT_DOUBLE_EQ(left.XLEFT, 30000 - w);
  EXPECT_DOUBLE_EQ(left.XRIGHT, 30000 + w);
  EXPECT_DOUBLE_EQ(left.XMARK, 30000 - 8 * (2 * w) / 800);
  EXPECT_EQ(left.DMODE, 2);
  EXPECT_EQ(ps_->spec.BLANK, 1);

  Visit other = look(3, "<ESC>");
  EXPECT_EQ(other.status, 0);
  EXPECT_EQ(view().XLEFT, left.XLEFT);
  EXPECT_EQ(view().XRIGHT, left.XRIGHT);
  EXPECT_EQ(view().XMARK, left.XMARK);
  EXPECT_EQ(view().DMODE, 2);
  EXPECT_EQ(ps_->spec.BLANK, 1);
  // The status rows show the new spectrum with the kept settings.
  EXPECT_NE(other.grid[29].find("a03.spk"), std::string::npos);
  EXPECT_EQ(other.grid[29].substr(4, 1), "A");
  EXPECT_EQ(other.grid[0].substr(66, 1), "B");
}

TEST_F(FftScreenTest, CentringKeyAlternatesWithTheQuarterPoints) {
  load(kThree);
  // From the centre the marker goes to the quarter point opposite to where it stood
  // before (never set: left of the centre, so the right quarter), then back.
  struct Case {
    const char* keys;
    double xmark;
  } cases[] = {
      {",", 32500},     {",,", 30000}, {",,,", 27500}, {",,,,", 30000},
      {",,,,,", 32500}, {"k,", 30000}, {"k,,", 32500},  // from left of the centre: right quarter
      {"l,,", 27500},                                   // from right of the centre: left quarter
  };
  for (const auto& c : cases) {
    restart();
    look(1, c.keys);
    EXPECT_DOUBLE_EQ(view().XMARK, c.xmark) << c.keys;
  }
}

TEST_F(FftScreenTest, MarkerStopsAtTheWindowEdges) {
  load(kThree);
  const double px = 10000.0 / 800;
  struct Case {
    std::string keys;
    double xmark;
  } cases[] = {
      {"k", 30000 - px},
      {"K", 30000 - 8 * px},
      {"l", 30000 + px},
      {"L", 30000 + 8 * px},
      {std::string(60, 'K'), 25000},
      {std::string(60, 'L'), 35000},
      {std::string(60, 'K') + "k", 25000},
      {std::string(60, 'L') + "l", 35000},
  };
  for (const auto& c : cases) {
    restart();
    look(1, c.keys);
    EXPECT_DOUBLE_EQ(view().XMARK, c.xmark) << c.keys;
    EXPECT_EQ(view().XLEFT, 25000);
    EXPECT_EQ(view().XRIGHT, 35000);
  }
}

TEST_F(FftScreenTest, ShiftsStopAtZeroAndAtTheNyquistFrequency) {
  load(kThree);
  const double fnyq = static_cast<double>(0.0005f / 1e-8f);
  // Each case: keys before the shift, the shift key; the expected move is the full shift
  // reduced so that the window stays within 0 .. FNYQ.
  struct Case {
    const char* before;
    char key;
  } cases[] = {
      {"AAAAA", 'A'}, {"AAAAA", 'a'}, {"q", 'A'},   {"qA", 'A'},  {"qAA", 'A'},
      {"q", 'S'},     {"qS", 'S'},    {"qSS", 'S'}, {"SSS", 's'}, {"", 's'},
  };
  for (const auto& c : cases) {
    restart();
    look(1, c.before);
    const FftView before = view();
    restart();
    look(1, std::string(c.before) + c.key);
    const FftView after = view();
    const double W = before.XRIGHT - before.XLEFT;
    double w = (std::isupper(c.key) ? 0.5 : 0.1) * W;
    if (std::toupper(c.key) == 'A') w = -std::min(w, before.XLEFT);
    if (std::toupper(c.key) == 'S') w = std::min(w, fnyq - before.XRIGHT);
    const std::string label = std::string(c.before) + c.key;
    EXPECT_NEAR(after.XLEFT - before.XLEFT, w, 1e-9) << label;
    EXPECT_NEAR(after.XRIGHT - before.XRIGHT, w, 1e-9) << label;
    EXPECT_NEAR(after.XMARK - before.XMARK, w, 1e-9) << label;
    EXPECT_GE(after.XLEFT, 0) << label;
    EXPECT_LE(after.XRIGHT, fnyq) << label;
  }
  // At the left end A moves nothing; near the right end S is reduced, not skipped.
  restart();
  look(1, "AAAAA");
  EXPECT_EQ(view().XLEFT, 0);
  restart();
  look(1, "qSS");
  EXPECT_DOUBLE_EQ(view().XRIGHT, fnyq);
  EXPECT_DOUBLE_EQ(view().XMARK, 37500 + (fnyq - 45000));  // moved as far as the window
}

TEST_F(FftScreenTest, VerticalKeysScaleTheRange) {
  load(kThree);
  look(1, "");
  const float r0 = view().VMAX - view().VMIN;
  struct Case {
    const char* keys;
    float range;
  } cases[] = {
      {"Z", r0 * 2.0f * 2.0f},
      {"z", r0 * 1.1f * 1.1f},
      {"W", r0 * 0.5f},
      {"w", r0 * 0.95f},
      {"ZR", r0},  // R brings the automatic maximum back
  };
  for (const auto& c : cases) {
    restart();
    look(1, c.keys);
    EXPECT_FLOAT_EQ(view().VMAX - view().VMIN, c.range) << c.keys;
  }
  EXPECT_FLOAT_EQ(cases[0].range, 4 * r0);
}

TEST_F(FftScreenTest, OnlyKeysThatRebuildTheSpectrumRecomputeTheVerticalScale) {
  load(kThree);
  look(1, "");
  const float r0 = view().VMAX - view().VMIN;  // automatic range, power mode
  restart();
  look(1, "TT");
  const float r3 = view().VMAX - view().VMIN;  // automatic range, modified amplitude
  ASSERT_NE(r0, r3);
  // After Z (range x4) each key either keeps the enlarged range or, when it rebuilds the
  // spectrum (T, N, a mode-3 arrow) or restores the view (R), shows the automatic one.
  struct Case {
    std::string keys;
    float range;
  } cases[] = {
      {"Zq", 4 * r0},
      {"ZQ", 4 * r0},
      {"Ze", 4 * r0},
      {"ZE", 4 * r0},
      {"Za", 4 * r0},
      {"Zs", 4 * r0},
      {"ZF-2.0<ENTER>", 4 * r0},
      {"ZF<ENTER>", 4 * r0},
      {"ZB", 4 * r0},
      {"ZBB", 4 * r0},
      {"ZHx<ENTER>", 4 * r0},
      {"Z00.3<ENTER>", 4 * r0},
      {"ZK", 4 * r0},
      {"Zl", 4 * r0},
      {"Z,", 4 * r0},
      {"ZP", 4 * r0},
      {"Z<C-l>", 4 * r0},
      {"ZO", 4 * r0},
      {"Z9=-", 4 * r0},
      {"Z<UP><DOWN>", 4 * r0},  // arrows do nothing outside mode 3
      {"ZTTT", r0},
      {"ZN4<ENTER>", r0},
      {"ZR", r0},
      {"TTZ<UP>", 4 * r3},  // the arrows rebuild SPEC but keep the scale
      {"TTZ<DOWN>T", r0},   // the next full redraw scales automatically again
  };
  for (const auto& c : cases) {
    restart();
    Visit v = look(1, c.keys);
    EXPECT_EQ(v.status, 3) << c.keys;
    EXPECT_FLOAT_EQ(view().VMAX - view().VMIN, c.range) << c.keys;
  }
}

TEST_F(FftScreenTest, ModesCycleAndArrowsActOnlyInModifiedAmplitude) {
  load(kThree);
  const int modes[] = {1, 2, 3, 1, 2};
  for (int n = 0; n < 5; ++n) {
    restart();
    look(1, std::string(static_cast<size_t>(n), 'T'));
    EXPECT_EQ(view().DMODE, modes[n]) << n;
  }
  // Modes 1 and 2: the arrows change neither the noise level nor the spectrum.
  for (const char* prefix : {"", "T"}) {
    restart();
    look(1, prefix);
    const std::vector<float> spec = ps_->spec.SPEC;
    const double pnoise = ps_->spec.PNOISE;
    restart();
    look(1, std::string(prefix) + "<UP><UP><DOWN>");
    EXPECT_EQ(ps_->spec.PNOISE, pnoise) << prefix;
    EXPECT_TRUE(ps_->spec.SPEC == spec) << prefix;
  }
  // Mode 3: each arrow scales PNOISE, and the vertical scale is kept.
  restart();
  look(1, "TT");
  const double p0 = ps_->spec.PNOISE;
  const float vmax = view().VMAX;
  ASSERT_GT(p0, 0);
  restart();
  look(1, "TT<UP>");
  EXPECT_DOUBLE_EQ(ps_->spec.PNOISE, p0 * 1.1);
  EXPECT_EQ(view().VMAX, vmax);
  restart();
  look(1, "TT<DOWN><DOWN>");
  EXPECT_DOUBLE_EQ(ps_->spec.PNOISE, p0 * 0.9 * 0.9);
}

TEST_F(FftScreenTest, LeavingRestoresTheWorkingRecord) {
  load(kThree);
  for (const char* keys : {"<ENTER>", "<ESC>", "TB,<ENTER>"}) {
    restart();
    ps_->NTAU = 300;  // the weighting changes IWORK for the visit only
    Visit v = look(2, keys);
    EXPECT_EQ(v.status, 0) << keys;
    const SpectrumStore& st = ps_->store;
    const int k = st.INDX[2];
    for (int i = 1; i <= st.NPTSK[k]; ++i) {
      ASSERT_EQ(st.IWORK[static_cast<size_t>(i)], st.IDAT(k)[i]) << keys << " point " << i;
      ASSERT_EQ(st.IWORK0[static_cast<size_t>(i)], st.IDAT(k)[i]) << keys << " point " << i;
    }
  }
  // While the screen runs, the record is weighted.
  restart();
  ps_->NTAU = 300;
  look(2, "");
  const SpectrumStore& st = ps_->store;
  const int k = st.INDX[2];
  const int n = st.NPTSK[k];
  EXPECT_NE(st.IWORK[static_cast<size_t>(n)], st.IDAT(k)[n]);
}

TEST_F(FftScreenTest, FrequencyDialog) {
  load(kThree);  // position 2: pump 10000.25 MHz
  const double fp = 10000.25;
  struct Case {
    const char* keys;
    double left, right, mark;
  } cases[] = {
      {"F<ENTER>", 25000, 35000, 30000},
      {"F0<ENTER>", 25000, 35000, 30000},
      {"F10001.2<ENTER>", (10001.2 + 30 - fp) * 1000 - 5000, (10001.2 + 30 - fp) * 1000 + 5000,
       30000},
      {"F10005.3<ENTER>", (10005.3 + 30 - fp) * 1000 - 5000, (10005.3 + 30 - fp) * 1000 + 5000,
       (10005.3 + 30 - fp) * 1000},               // marker outside: to the centre
      {"F10020.25<ENTER>", 45000, 50000, 50000},  // the highest centre: clamped at 50000
      {"F-0.6<ENTER>", 29700, 30300, 30000},
      {"F-0.00005<ENTER><ENTER>", 25000, 35000, 30000},  // too small a width: asked again
      {"Fabc<ENTER><ENTER>", 25000, 35000, 30000},       // unreadable: asked again
      {"F20000.0<ENTER>-2.0<ENTER>", 29000, 31000, 30000},
  };
  for (const auto& c : cases) {
    restart();
    Visit v = look(2, c.keys);
    EXPECT_EQ(v.status, 3) << c.keys;
    EXPECT_NEAR(view().XLEFT, c.left, 1e-6) << c.keys;
    EXPECT_NEAR(view().XRIGHT, c.right, 1e-6) << c.keys;
    EXPECT_NEAR(view().XMARK, c.mark, 1e-6) << c.keys;
  }

  // A centre outside FPUMP - 30 .. FPUMP + 20 is shown with the limits and asked again.
  restart();
  look(2, "F20000.0<ENTER><snap f1>9960.0<ENTER><snap f2>");
  char expect[128];
  std::snprintf(expect, sizeof expect, " Entered: %12.4f  Limits: %12.4f%12.4f", 20000.0, fp - 30,
                fp + 20);
  const std::string f1 = snap_text("f1");
  EXPECT_NE(f1.find(expect), std::string::npos) << f1;
  EXPECT_NE(f1.find("     Current window centre    =   10000.2500"), std::string::npos) << f1;
  std::snprintf(expect, sizeof expect, " Entered: %12.4f  Limits: %12.4f%12.4f", 9960.0, fp - 30,
                fp + 20);
  EXPECT_NE(snap_text("f2").find(expect), std::string::npos) << snap_text("f2");
}

TEST_F(FftScreenTest, FrequencyDialogCollapsedWindow) {
  // 5 ns spacing: the Nyquist frequency is 100000 kHz, so the window can be shifted past
  // 50000 kHz; a width centred there collapses when clamped and becomes 29000..31000.
  load("spacing 5\npoints 1024\nline 10001.2 4000 60 6\nfile b.spk 10000\n");
  look(1, std::string(13, 'S'));
  ASSERT_DOUBLE_EQ(view().XRIGHT, 100000);
  ASSERT_DOUBLE_EQ(view().XMARK, 95000);
  restart();
  look(1, std::string(13, 'S') + "F-1.0<ENTER>");
  EXPECT_EQ(view().XLEFT, 29000);
  EXPECT_EQ(view().XRIGHT, 31000);
  // The marker is brought into the new window.
  EXPECT_GE(view().XMARK, 29000);
  EXPECT_LE(view().XMARK, 31000);
}

TEST_F(FftScreenTest, PrintedValuesMatchADirectTransform) {
  // A strong line at the pump frequency, so the marker stands on it.
  load("points 256\nline 10000 60000 0 2\nline 10000.9 30000 0 1\nfile c.spk 10000\n");
  Visit v = look(1, "");
  ASSERT_EQ(v.status, 3);
  const SpectrumStore& st = ps_->store;
  const int k = st.INDX[1];
  const int T = 256 << 4;
  const double dfft = 1.0 / (1e-8 * T) / 1000;
  // The window 25000..35000 kHz.
  const int lo = static_cast<int>(std::ceil(25000 / dfft)) + 1;
  const int hi = static_cast<int>(std::floor(35000 / dfft)) + 1;
  const std::vector<double> ref =
      testing::reference_power(st.IDAT(k), st.NPTSK[k], st.NSKIPB[k], st.NSKIPE[k], 4, lo, hi);
  const double vmax = *std::max_element(ref.begin(), ref.end());
  const int im = static_cast<int>(std::lround(30000 / dfft)) + 1;
  const double at_marker = ref[static_cast<size_t>(im - lo)];
  ASSERT_GT(at_marker, 1000);  // enough digits in the printed field

  const std::string& row1 = v.grid[0];
  const std::string& last = v.grid[29];
  ASSERT_NE(row1.find("Y:"), std::string::npos) << row1;
  const double y = std::stod(row1.substr(row1.find("Y:") + 2));
  const double yrange = std::stod(last.substr(6, 12));
  EXPECT_NEAR(y, at_marker, 1e-4 * at_marker) << row1;
  EXPECT_NEAR(yrange, vmax, 1e-4 * vmax) << last;
  EXPECT_EQ(row1.substr(0, 49), "30000.0kHz  --> f-f.p=  0.0000,  f=10000.0000 MHz");
  EXPECT_EQ(last.substr(0, 4), " n=4");
  EXPECT_NE(last.find("<- Y_range X_range ->10000.00 kHz"), std::string::npos) << last;
}

TEST_F(FftScreenTest, DopplerDoubletMeanGivesTheRestFrequency) {
  // Rest 10000.75 MHz, components 300 kHz apart at IF 30350 and 30650 kHz, equally strong
  // (no cavity weighting).
  load("cavity 0\npoints 4096\nline 10000.75 20000 300 15\nfile d.spk 10000.25\n");
  // A 1200 kHz window centred on the lower component (one pixel = 1.5 kHz, L = 12 kHz),
  // marker to the centre, measure; 300 kHz right, measure the upper one; the mean.
  const std::string keys = "F-1.2<ENTER>F10000.60<ENTER>,O" + std::string(25, 'L') + "O";
  for (const char* mean : {"=", "-"}) {
    restart();
    Visit v = look(1, keys + mean);
    const std::string& row1 = v.grid[0];
    ASSERT_NE(row1.find("<-mean->"), std::string::npos) << row1;
    const double f = std::stod(row1.substr(row1.find("f=") + 2, 10));
    const double split = std::stod(row1.substr(row1.find("splitting") + 9, 7));
    EXPECT_NEAR(f, 10000.75, 0.001) << row1;
    EXPECT_NEAR(split, 0.300, 0.003) << row1;
    EXPECT_NEAR(ps_->peak.prev.pos, 30350, 3.0);
    EXPECT_NEAR(ps_->peak.last.pos, 30650, 3.0);
    const bool weighted = std::string(mean) == "-";
    EXPECT_EQ(v.grid[1].find("intensity weighted") != std::string::npos, weighted) << v.grid[1];
  }
}

TEST_F(FftScreenTest, ZeroFillingDialogAndRestore) {
  load(kThree);
  Visit v = look(1, "N3<ENTER>");
  // 1019 used points fill up to 1024; n = 3 gives 8192 points, 4096 in the Nyquist interval.
  EXPECT_EQ(ps_->fft.NFFT, 3);
  EXPECT_EQ(ps_->fft.NSP, 1024 * 8 / 2);
  EXPECT_EQ(v.grid[29].substr(0, 4), " n=3");
  // The next visit starts with the default n = 4 again.
  look(2, "<ESC>");
  EXPECT_EQ(ps_->fft.NFFT, 4);

  // R: the first window and marker, the stored cutoffs.
  restart();
  look(1, "qKKA");
  ASSERT_NE(view().XLEFT, 25000);
  ps_->store.NSKB = 7;
  restart();
  look(1, "qKKAR");
  EXPECT_EQ(view().XLEFT, 25000);
  EXPECT_EQ(view().XRIGHT, 35000);
  EXPECT_EQ(view().XMARK, 30000);
  EXPECT_EQ(ps_->store.NSKB, ps_->store.NSKIPB[ps_->store.INDX[1]]);
  EXPECT_EQ(ps_->store.NSKE, ps_->store.NSKIPE[ps_->store.INDX[1]]);
}

TEST_F(FftScreenTest, MarkerAsLineAndMeanWithAMeasuredPeak) {
  load(kThree);
  // Measure the peak near the marker, then take the marker itself: = averages the two.
  Visit v = look(2, "O" + std::string(10, 'L') + "9=");
  const PeakState& pk = ps_->peak;
  const double xmark = 30000 + 10 * 8 * 10000.0 / 800;
  EXPECT_FLOAT_EQ(static_cast<float>(pk.last.pos), static_cast<float>(xmark));
  const double xbar = static_cast<float>((pk.prev.pos + pk.last.pos) / 2);
  char expect[16];
  std::snprintf(expect, sizeof expect, "%7.1f", xbar);
  EXPECT_EQ(v.grid[0].substr(0, 7), expect) << v.grid[0];
  EXPECT_EQ(v.grid[0].substr(7, 13), "kHz <-mean-> ") << v.grid[0];
}

TEST_F(FftScreenTest, WeightedMeanOfTwoPeaksOfHeightZeroSaysSo) {
  load(kThree);
  // Two measured peaks whose heights are both 0 (a blanked or empty stretch): the
  // weighted mean has no weights and falls back to the plain mean, and row 2 says why.
  ps_->peak.prev = {29000.0, 10029.0, 0.0f, false};
  ps_->peak.last = {31000.0, 10031.0, 0.0f, false};
  ps_->peak.lines = 2;
  Visit v = look(1, "-");
  EXPECT_EQ(v.grid[0].substr(0, 20), "30000.0kHz <-mean-> ") << v.grid[0];
  EXPECT_EQ(v.grid[1], fmt::A("      plain mean: both peak heights are 0", 80));
  // With heights the note is the usual one.
  restart();
  ps_->peak.prev = {29000.0, 10029.0, 4.0f, false};
  ps_->peak.last = {31000.0, 10031.0, 1.0f, false};
  ps_->peak.lines = 2;
  v = look(1, "-");
  EXPECT_EQ(v.grid[1], fmt::A("      intensity weighted", 80));
}

TEST_F(FftScreenTest, CutoffDialogAcceptsOnlyValuesBetweenZeroAndOne) {
  load(kThree);
  struct Case {
    const char* keys;
    float qcut;
    int dmode;  // T after the dialog proves the screen reads keys again
  } cases[] = {
      {"00.3<ENTER>", 0.3f, 1},
      {")0.75<ENTER>", 0.75f, 1},
      {"0.25<ENTER>", 0.25f, 1},
      // Values not strictly between 0 and 1 are asked again; numbers are read as typed,
      // so 1 and 5 are refused. The accepted answer starts with ".", so that a wrongly
      // accepted first answer would leave the dialog and the rest would act as screen
      // keys (ENTER leaving the screen).
      {"01<ENTER>.4<ENTER>", 0.4f, 1},
      {"05<ENTER>.4<ENTER>", 0.4f, 1},
      {"02500<ENTER>.4<ENTER>", 0.4f, 1},
      {"01.0<ENTER>.4<ENTER>", 0.4f, 1},
      {"01.5<ENTER>.4<ENTER>", 0.4f, 1},
      {"00.0<ENTER>.4<ENTER>", 0.4f, 1},
      {"0-0.5<ENTER>.4<ENTER>", 0.4f, 1},
      {"0abc<ENTER>.4<ENTER>", 0.4f, 1},
      {"01.0<ENTER>5<ENTER>-0.5<ENTER>.4<ENTER>", 0.4f, 1},
      // An empty answer or ESC keeps the cutoff and returns to the screen.
      {"0<ENTER>T", 0.5f, 2},
      {"0<ESC>T", 0.5f, 2},
      {"00.2<ESC>T", 0.5f, 2},
      {"05<ENTER><ESC>T", 0.5f, 2},
  };
  for (const auto& c : cases) {
    restart();
    Visit v = look(1, c.keys);
    EXPECT_FLOAT_EQ(ps_->peak.QCUT, c.qcut) << c.keys;
    EXPECT_EQ(view().DMODE, c.dmode) << c.keys;
    EXPECT_EQ(v.status, 3) << c.keys;
  }
}

TEST_F(FftScreenTest, ZeroFillingDialogLeftWithAnEmptyAnswerOrEsc) {
  load(kThree);
  for (const char* keys : {"N3<ENTER>N<ENTER>T", "N3<ENTER>N<ESC>T", "N3<ENTER>N7<BS><ESC>T"}) {
    restart();
    Visit v = look(1, keys);
    EXPECT_EQ(ps_->fft.NFFT, 3) << keys;
    EXPECT_EQ(ps_->fft.NSP, 1024 * 8 / 2) << keys;
    EXPECT_EQ(view().DMODE, 2) << keys;  // back on the screen: T acted
    EXPECT_EQ(v.grid[29].substr(0, 4), " n=3") << keys;
    EXPECT_EQ(v.status, 3) << keys;
  }
}

}  // namespace
}  // namespace torve
