// The Single interferogram screen, driven in-process: the cutoff cursors and their limits,
// the recalculated spectrum checked against a direct transform of the points in use, the
// background and decay dialogs against plain computations, and what the drawing finds.
#include "screens/single_interferogram.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "display/backends.hpp"
#include "display/display.hpp"
#include "display/display_headless.hpp"
#include "screens/fft_screen.hpp"
#include "state/program_state.hpp"
#include "support/background_reference.hpp"
#include "support/campaign.hpp"
#include "support/fft_visit.hpp"
#include "support/power_reference.hpp"
#include "support/spectra.hpp"

namespace torve {
namespace {

using testing::TempDir;

constexpr int kEnter = 13;

// The FFT screen entered for one spectrum, the Single interferogram screen drawn over it,
// keys (the dialogs' answers) from a script.
struct Session {
  std::unique_ptr<Backend> backend;
  std::unique_ptr<Display> d;
  std::unique_ptr<FftScreen> fft;
  std::unique_ptr<SingleInterferogram> s;
  bool answers_used_up() const { return static_cast<HeadlessBackend&>(*backend).exhausted(); }
  std::string row(int r) const { return d->grid()[static_cast<size_t>(r - 1)]; }
};

class SingleScreenTest : public ::testing::Test {
 protected:
  void load(const std::string& desc) {
    testing::run_description(dir_.path(), desc);
    restart();
  }

  // A fresh program state (a new run) on the directory.
  void restart() { ps_ = testing::read_state(dir_.path()); }

  std::unique_ptr<Session> open(int p, const std::string& keys) {
    auto s = std::make_unique<Session>();
    std::string err;
    s->backend = make_headless_backend(keys, dir_.path(), &err);
    EXPECT_TRUE(s->backend) << err;
    s->d = std::make_unique<Display>(*s->backend, WindowConfig{});
    SpectrumStore& st = ps_->store;
    const int k = st.INDX[p];
    st.XSTEP = st.XSTEPK[k];
    st.YSTEP = st.YSTEPK[k];
    s->fft = std::make_unique<FftScreen>(*ps_, *s->d, p, k);
    s->fft->enter();
    s->fft->full_redraw();
    s->fft->window_redraw();
    s->fft->status_text();
    s->s = std::make_unique<SingleInterferogram>(*ps_, *s->d, p, k);
    s->s->redraw();
    return s;
  }

  // The FFT screen through LOOKSP on the keys; the text rows when the keys ran out.
  std::vector<std::string> look(int p, const std::string& keys, int* status = nullptr) {
    const testing::Visit v = testing::visit_fft_screen(*ps_, dir_.path(), p, keys);
    if (status) *status = v.status;
    return v.grid;
  }

  std::vector<int32_t> record(int p) const {
    const SpectrumStore& st = ps_->store;
    const int k = st.INDX[p];
    return std::vector<int32_t>(st.IDAT(k) + 1, st.IDAT(k) + 1 + st.NPTSK[k]);
  }
  std::vector<int32_t> iwork() const {
    const SpectrumStore& st = ps_->store;
    return std::vector<int32_t>(st.IWORK.begin() + 1, st.IWORK.begin() + 1 + st.NPTS);
  }

  TempDir dir_;
  std::unique_ptr<ProgramState> ps_;
};

// The "Y:" value of the FFT screen's first row.
double y_of(const std::string& row1) {
  const size_t at = row1.find("Y:");
  EXPECT_NE(at, std::string::npos) << row1;
  return at == std::string::npos ? 0 : std::stod(row1.substr(at + 2));
}

// The power at the marker (30000 kHz, the point nearest it) of the record `pts` with the
// cutoffs nskb, nske and filling parameter n, by direct transform, normalised by
// 16**(n-4) as the transform is; 10 ns spacing. *index: that point of the spectrum.
double power_at_marker(const std::vector<int32_t>& pts, int nskb, int nske, int n,
                       int* index = nullptr) {
  const int count = static_cast<int>(pts.size()) - nskb - nske;
  int nfill = 256;
  while (nfill < count) nfill *= 2;
  const double dfft = 1.0 / (1e-8 * (nfill << n)) / 1000;
  const int im = static_cast<int>(std::lround(30000 / dfft)) + 1;
  if (index) *index = im;
  std::vector<int32_t> one_based(pts.size() + 1);
  std::copy(pts.begin(), pts.end(), one_based.begin() + 1);
  return testing::reference_power(one_based.data(), static_cast<int>(pts.size()), nskb, nske, n, im,
                                  im)[0];
}

// A strong line at the pump frequency, where the marker stands on a first visit.
const char* const kLine =
    "points 1024\nnoise 20 9\nline 10000 600000 0 2\nline 10000.9 300000 0 1\nfile c.spk 10000\n";

TEST_F(SingleScreenTest, MovedCutoffsRecalculateTheSpectrum) {
  load(kLine);
  const std::vector<int32_t> pts = record(1);
  auto s = open(1, "");
  const int calls = ps_->fft.NFCALL;
  int im = 0;
  const double want = power_at_marker(pts, 9, 14, 4, &im);
  const double before = ps_->spec.SPEC[static_cast<size_t>(im)];
  // Step 1024/1024 = 1 point: S, s move the left cursor by 8 + 1, K, k the right one.
  s->s->key('S');
  s->s->key('s');
  s->s->key('K');
  s->s->key('k');
  EXPECT_EQ(ps_->store.NSKB, 9);
  EXPECT_EQ(ps_->store.NSKE, 14);
  EXPECT_FALSE(s->s->key(kEnter));
  EXPECT_EQ(s->row(1).substr(0, 48), " --- R e c a l c u l a t i n g   F F T ---      ");
  EXPECT_EQ(ps_->fft.NFCALL, calls + 1);
  EXPECT_EQ(ps_->fft.NFFT, 4);  // the same zero filling, stored back positive

  s->fft->window_redraw();
  s->fft->status_text();
  ASSERT_GT(want, 1000);
  EXPECT_NEAR(y_of(s->row(1)), want, 1e-4 * want);
  EXPECT_GT(std::fabs(before - want), 1e-2 * want);  // the cutoffs did change it

  // The same through the FFT screen's key I.
  restart();
  const std::vector<std::string> grid = look(1, "ISsKk<ENTER>");
  EXPECT_NEAR(y_of(grid[0]), want, 1e-4 * want);
}

TEST_F(SingleScreenTest, EnterKeepsTheSpectrumOfAnUnchangedRecord) {
  load(kLine);
  look(1, "");
  const std::vector<float> pwr = ps_->fft.PWR;
  for (const char* keys : {"", "B0<ENTER>", "H<ENTER>", "+", "-", "<ESC>x", "aA", "R"}) {
    restart();
    look(1, std::string("I") + keys + "<ENTER>");
    EXPECT_EQ(ps_->fft.NFCALL, 1) << keys;  // the transform of the entry only
    EXPECT_TRUE(ps_->fft.PWR == pwr) << keys;
    EXPECT_EQ(ps_->store.NSKB, 0) << keys;
    EXPECT_EQ(ps_->store.NSKE, 5) << keys;
  }
}

TEST_F(SingleScreenTest, TheSpectrumFollowsTheRecordWhateverKeysChangedIt) {
  load(kLine);
  const std::vector<int32_t> x0 = record(1);
  // The record weighted by exp(i/NTAU), i from 1, truncated toward zero.
  auto weighted = [](std::vector<int32_t> v, double ntau) {
    for (size_t i = 0; i < v.size(); ++i) {
      v[i] = static_cast<int32_t>(std::trunc(v[i] * std::exp(static_cast<double>(i + 1) / ntau)));
    }
    return v;
  };
  const std::vector<int32_t> bg = testing::background_reference(x0, 51);
  struct Case {
    const char* keys;
    std::vector<int32_t> rec;  // the record the spectrum must come from
    int nskb, nske;
  } cases[] = {
      {"B51<ENTER>", bg, 0, 5},
      {"N-2<ENTER>", weighted(x0, -512), 0, 5},
      // Background subtraction after a weighting keeps the weighting.
      {"N-2<ENTER>B51<ENTER>", weighted(bg, -512), 0, 5},
      {"B51<ENTER>N-2<ENTER>", weighted(bg, -512), 0, 5},
      {"N-2<ENTER>R", x0, 0, 5},
      {"N-2<ENTER>N0<ENTER>", x0, 0, 5},
      // A cursor move and a change of the record, in either order.
      {"N-2<ENTER>Ss", weighted(x0, -512), 9, 5},
      {"SsN-2<ENTER>", weighted(x0, -512), 9, 5},
  };
  for (const auto& c : cases) {
    restart();
    const std::vector<std::string> grid = look(1, std::string("I") + c.keys + "<ENTER>");
    EXPECT_EQ(ps_->store.NSKB, c.nskb) << c.keys;
    const double want = power_at_marker(c.rec, c.nskb, c.nske, 4);
    ASSERT_GT(want, 1000) << c.keys;
    EXPECT_NEAR(y_of(grid[0]), want, 1e-4 * want) << c.keys;
  }
  // Restoring what was changed gives the spectrum of the entry back.
  restart();
  look(1, "");
  const std::vector<float> pwr = ps_->fft.PWR;
  restart();
  look(1, "IN-2<ENTER>R<ENTER>");
  EXPECT_TRUE(ps_->fft.PWR == pwr);
  // R on the FFT screen takes the stored cutoffs again, and with them their spectrum.
  restart();
  look(1, "ISs<ENTER>R");
  EXPECT_EQ(ps_->store.NSKB, 0);
  EXPECT_TRUE(ps_->fft.PWR == pwr);
  // A cursor key after a change recalculates with the record as changed: here the
  // background subtracted one, although A at the first point leaves the cutoff as it was.
  restart();
  const std::vector<std::string> grid = look(1, "IB51<ENTER>a<ENTER>");
  EXPECT_EQ(ps_->fft.NFCALL, 2);
  const double want = power_at_marker(bg, 0, 5, 4);
  EXPECT_NEAR(y_of(grid[0]), want, 1e-4 * want);
}

TEST_F(SingleScreenTest, RecalculationKeepsNoZeroFilling) {
  load(kLine);
  int status = -1;
  // n = 0 typed in the zero-filling dialog; the recalculation must not ask again.
  const std::vector<std::string> grid = look(1, "N0<ENTER>Is<ENTER>", &status);
  EXPECT_EQ(status, 3);
  EXPECT_EQ(grid[29].substr(0, 4), " n=0");  // back on the FFT screen, no question left open
  EXPECT_EQ(ps_->fft.NFFT, 0);
  EXPECT_EQ(ps_->fft.NFCALL, 3);
  int im = 0;
  const double want = power_at_marker(record(1), 1, 5, 0, &im);
  EXPECT_NEAR(ps_->spec.SPEC[static_cast<size_t>(im)], want, 1e-4 * want);
}

TEST_F(SingleScreenTest, CursorsStopAtTheEndsAndNeverCross) {
  load(kLine);
  // 1024 points, 5 skipped at the end: the cursors start at 0 and 1019, step 1.
  struct Case {
    const char* keys;
    double curl, curr;
    int nskb, nske;
  } cases[] = {
      {"a", 0, 1019, 0, 5},
      {"A", 0, 1019, 0, 5},
      {"s", 1, 1019, 1, 5},
      {"SS", 16, 1019, 16, 5},
      {"l", 0, 1020, 0, 4},
      {"L", 0, 1024, 0, 0},
      {"LLl", 0, 1024, 0, 0},
      {"k", 0, 1018, 0, 6},
      {"K", 0, 1011, 0, 13},
      // Step 125: the left cursor stops one step before the right one ...
      {"+++SS", 1019 - 125, 1019, 894, 5},
      // ... and the right one a step after the left one.
      {"+++KK", 0, 125, 0, 899},
      {"+++KKSSSS", 0, 125, 0, 899},
      // Steps longer than the record: the left cursor stays at 0, the right one at the end.
      {"+++++S", 0, 1019, 0, 5},
      {"+++++K", 0, 1024, 0, 0},
      // Fractions of a point: the cutoffs are the positions truncated.
      {"-s", static_cast<double>(0.2f), 1019, 0, 5},
      {"-SK", static_cast<double>(8 * 0.2f), 1019 - static_cast<double>(8 * 0.2f), 1, 6},
  };
  for (const auto& c : cases) {
    restart();
    auto s = open(1, "");
    for (const char* k = c.keys; *k; ++k) s->s->key(*k);
    EXPECT_DOUBLE_EQ(s->s->CURL(), c.curl) << c.keys;
    EXPECT_DOUBLE_EQ(s->s->CURR(), c.curr) << c.keys;
    EXPECT_EQ(ps_->store.NSKB, c.nskb) << c.keys;
    EXPECT_EQ(ps_->store.NSKE, c.nske) << c.keys;
  }
}

TEST_F(SingleScreenTest, CursorsStayOrderedUnderAnyKeys) {
  load(kLine);
  auto s = open(1, "");
  const SpectrumStore& st = ps_->store;
  const std::string keys = "aAsSkKlL+-";
  uint32_t seed = 2024;
  for (int n = 0; n < 4000; ++n) {
    seed = seed * 1664525u + 1013904223u;
    s->s->key(keys[(seed >> 16) % keys.size()]);
    if (n % 500 == 499) s->s->redraw();  // the drawing starts the cursors from the cutoffs
    ASSERT_GE(s->s->CURL(), 0) << n;
    ASSERT_LT(s->s->CURL(), s->s->CURR()) << n;
    ASSERT_LE(s->s->CURR(), 1024) << n;
    ASSERT_EQ(st.NSKB, static_cast<int>(s->s->CURL())) << n;
    ASSERT_EQ(st.NSKE, static_cast<int>(1024 - s->s->CURR())) << n;
  }
}

TEST_F(SingleScreenTest, StepKeysAndTheInUseField) {
  load(
      "points 300\nspacing 20\nline 10000 60000 0 2\nfile c.spk 10000\n"
      "points 1024\nfile d.spk 10001\n");
  auto s = open(1, "");
  InterferogramView& v = ps_->intview;
  EXPECT_EQ(v.CSTEP, 300.0f / 1024.0f);  // set on entry to the FFT screen
  for (char k : {'+', '+', '+'}) s->s->key(k);
  EXPECT_EQ(v.CSTEP, 300.0f / 1024.0f * 5.0f * 5.0f * 5.0f);
  for (char k : {'_', '-', '-'}) s->s->key(k);
  EXPECT_FLOAT_EQ(v.CSTEP, 300.0f / 1024.0f);
  for (char k : {'=', '='}) s->s->key(k);
  EXPECT_FLOAT_EQ(v.CSTEP, 300.0f / 1024.0f * 25);
  // S: 8 x 7.32421875 = 58.59375 points, so 58 are skipped; the last row says which
  // points are in use and for how long: the cutoffs, not the rounded cursor, (295 - 58)
  // x 0.02 us.
  s->s->key('S');
  char want[64];
  std::snprintf(want, sizeof want, "in use:%5d,%4d ->%5.2fus", 58, 295, (295 - 58) * 0.02);
  EXPECT_EQ(s->row(30).substr(52, 27), want);
  EXPECT_EQ(ps_->store.NSKB, 58);
  // K: the right cursor 58.59375 points back, to 236.40625: 63 points are left out at the
  // end, the last one in use is 237.
  s->s->key('K');
  std::snprintf(want, sizeof want, "in use:%5d,%4d ->%5.2fus", 58, 237, (237 - 58) * 0.02);
  EXPECT_EQ(s->row(30).substr(52, 27), want);
  EXPECT_EQ(ps_->store.NSKE, 63);

  // The step lasts for the visit of the FFT screen; a new visit starts afresh.
  restart();
  look(1, "I+++<ENTER>I");
  EXPECT_FLOAT_EQ(ps_->intview.CSTEP, 300.0f / 1024.0f * 125);
  look(2, "");
  EXPECT_EQ(ps_->intview.CSTEP, 1.0f);
}

TEST_F(SingleScreenTest, BackgroundDialog) {
  load(kLine);
  const std::vector<int32_t> x0 = record(1);
  const std::vector<int32_t> bg51 = testing::background_reference(x0, 51);
  struct Case {
    const char* answers;
    int N;  // 0: the record unchanged
  } cases[] = {
      {"0<ENTER>", 0},           {"<ENTER>", 0},
      {"3<ENTER>0<ENTER>", 0},   {"4<ENTER>0<ENTER>", 0},
      {"201<ENTER>0<ENTER>", 0}, {"abc<ENTER>0<ENTER>", 0},
      {"-5<ENTER>0<ENTER>", 0},  {"51<ENTER>", 51},
      {"4<ENTER>51<ENTER>", 51}, {"5<ENTER>", 5},
      {"199<ENTER>", 199},
  };
  for (const auto& c : cases) {
    restart();
    auto s = open(1, c.answers);
    s->s->key('B');
    EXPECT_TRUE(s->answers_used_up()) << c.answers;  // asked again until a valid answer
    const std::vector<int32_t> want =
        c.N == 0 ? x0 : (c.N == 51 ? bg51 : testing::background_reference(x0, c.N));
    EXPECT_TRUE(iwork() == want) << c.answers;
    EXPECT_EQ(s->row(1).substr(0, 20), " A,S <-cursors-> K,L") << c.answers;  // drawn again
  }
  // After a decay weighting the baseline is still taken from the record as read, and the
  // weighting in force (n.tau = 1024 / -2) is applied again to the result.
  restart();
  auto s = open(1, "-2<ENTER>51<ENTER>");
  s->s->key('N');
  ASSERT_NE(iwork(), x0);
  s->s->key('B');
  std::vector<int32_t> want = bg51;
  for (size_t i = 0; i < want.size(); ++i) {
    want[i] = static_cast<int32_t>(std::trunc(want[i] * std::exp((i + 1) / -512.0)));
  }
  EXPECT_TRUE(iwork() == want);
  EXPECT_EQ(s->row(29).substr(0, 13), " n.tau   -512");
}

TEST_F(SingleScreenTest, WidestIntervalOnTheShortestRecord) {
  // 50 points: the half-width 99 of N = 199 is held to the record, 50 (N = 101).
  load("points 50\nnoise 300 4\ndrift 5000 0.1\nfile s.spk 10000\n");
  auto s = open(1, "199<ENTER>");
  s->s->key('B');
  EXPECT_TRUE(iwork() == testing::background_reference(record(1), 101));
}

TEST_F(SingleScreenTest, DecayDialogAndRestore) {
  load(kLine);
  const std::vector<int32_t> x0 = record(1);
  auto s = open(1, "-1<ENTER>");
  s->s->key('N');
  EXPECT_EQ(ps_->NTAU, -1024);
  const std::vector<int32_t> w = iwork();
  for (int i : {1, 2, 100, 512, 1024}) {
    const double want = std::trunc(x0[static_cast<size_t>(i - 1)] * std::exp(-i / 1024.0));
    EXPECT_EQ(w[static_cast<size_t>(i - 1)], want) << i;
  }
  EXPECT_EQ(s->row(29).substr(0, 13), " n.tau  -1024");
  s->s->key('R');
  EXPECT_TRUE(iwork() == x0);
  EXPECT_EQ(ps_->NTAU, 0);
  EXPECT_EQ(s->row(29).substr(0, 13), " n.tau      0");
}

TEST_F(SingleScreenTest, DrawingGivesBackLeadingPointsWhenTooFewAreInUse) {
  load(kLine);
  struct Case {
    int nskb, nske, want;
  } cases[] = {
      {1000, 5, 500},  // 19 in use: halved once
      {968, 5, 968},   // 51 in use: enough
      {969, 5, 484},   // 50 in use
      {20, 990, 0},    // 34 points before the end cutoff: halved down to 0, and no further
      {7, 1019, 0},    // 5 points
  };
  for (const auto& c : cases) {
    restart();
    auto s = open(1, "");
    ps_->store.NSKB = c.nskb;
    ps_->store.NSKE = c.nske;
    s->s->redraw();
    EXPECT_EQ(ps_->store.NSKB, c.want) << c.nskb << " " << c.nske;
    EXPECT_EQ(ps_->store.NSKE, c.nske);
    EXPECT_EQ(s->s->CURL(), c.want);
    EXPECT_EQ(s->s->CURR(), 1024 - c.nske);
  }
}

TEST_F(SingleScreenTest, RangeTraceColoursAndWarning) {
  load(kLine + std::string("reset\npoints 256\nunit uV\nbaseline 500 0 0\nfile f.spk 10001\n"));
  const std::vector<int32_t> x0 = record(1);
  auto s = open(1, "");
  ps_->store.NSKB = 300;
  ps_->store.NSKE = 300;
  s->s->redraw();
  // The range of points 300..724, the last skipped one included.
  const auto [lo, hi] = std::minmax_element(x0.begin() + 299, x0.begin() + 724);
  EXPECT_EQ(ps_->intview.IMIN, *lo);
  EXPECT_EQ(ps_->intview.IMAX, *hi);
  EXPECT_EQ(s->row(7).find("WARNING"), std::string::npos);

  // Pixel columns of points 100 (skipped: red) and 500 (in use: white, with the mean
  // level in colour 9); the plot spans x = 1..1024 over pixels 2..798.
  const Canvas& cv = s->d->canvas();
  auto column_has = [&](int point, int colour) {
    const int x = static_cast<int>(std::lround(2 + (point - 1) * 796.0 / 1023));
    for (int y = 40; y < 500; ++y) {
      if (cv.at(x, y) == colour) return true;
    }
    return false;
  };
  EXPECT_TRUE(column_has(100, 12));
  EXPECT_FALSE(column_has(100, 15));
  EXPECT_FALSE(column_has(100, 9));
  EXPECT_TRUE(column_has(500, 15));
  EXPECT_FALSE(column_has(500, 12));
  EXPECT_TRUE(column_has(500, 9));

  // All points equal: the range -1..1 and the warning.
  auto f = open(2, "");
  EXPECT_EQ(ps_->intview.IMIN, -1);
  EXPECT_EQ(ps_->intview.IMAX, 1);
  EXPECT_EQ(f->row(7).substr(10, 58), "WARNING: zero or overflowed dynamic range in this data set");
}

TEST_F(SingleScreenTest, EscAndUnknownKeysChangeNothing) {
  load(kLine);
  auto s = open(1, "");
  const std::vector<uint8_t> before = s->d->canvas().pixels();
  for (int k : {27, -72, -59, int{'x'}, int{'7'}, 9}) EXPECT_TRUE(s->s->key(k)) << k;
  EXPECT_TRUE(s->d->canvas().pixels() == before);
  EXPECT_FALSE(s->s->moved());
}

TEST_F(SingleScreenTest, DumpGoesToTheSpectraDirectory) {
  load(kLine);
  int status = -1;
  const std::vector<std::string> grid = look(1, "IU<ENTER>", &status);
  EXPECT_EQ(status, 3);
  EXPECT_EQ(grid[0].substr(0, 20), " A,S <-cursors-> K,L");  // back on the screen
  std::ifstream in(dir_.file("c.spk.int"));
  ASSERT_TRUE(in) << "no c.spk.int";
  int lines = 0;
  for (std::string line; std::getline(in, line);) ++lines;
  EXPECT_EQ(lines, 1024 + 16);
}

}  // namespace
}  // namespace torve
