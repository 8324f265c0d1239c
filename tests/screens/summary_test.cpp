// The Summary screen driven by key scripts in-process, so the view it leaves behind (window
// edges, cursor, scale) can be checked against the rules computed here.
#include "screens/summary.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/read_campaign.hpp"
#include "display/backends.hpp"
#include "display/display.hpp"
#include "state/program_state.hpp"
#include "support/background_reference.hpp"
#include "support/recording_console.hpp"
#include "support/spectra.hpp"

namespace torve {
namespace {

using testing::TempDir;

// Single-precision constants as the screen uses them.
const double k002 = static_cast<double>(0.02f);
// k002 is the margin fraction of the first view on each side of the pump span, and k01 is the
// margin in MHz at which zooming out stops; both are widened from float so EXPECT_EQ compares bit
// for bit.
const double k01 = static_cast<double>(0.1f);

struct Run {
  std::unique_ptr<ProgramState> ps = std::make_unique<ProgramState>();
  // The backend is declared before the display, so the display that holds a reference to it is
  // destroyed first.
  std::unique_ptr<Backend> backend;
  std::unique_ptr<Display> display;
  // Stays -1 unless SUMMAR ends by throwing ProgramEnd; the tests read 3 as back on the screen
  // waiting for a key and 0 as the program ended.
  int status = -1;
};

// Reads `dir` into a fresh state and runs the Summary screen on `keys`.
std::unique_ptr<Run> run_summary(const std::string& dir, const std::string& keys) {
  auto r = std::make_unique<Run>();
  testing::RecordingConsole con;
  std::string err;
  // EXPECT rather than ASSERT, so a failed read is reported but the run still goes on and returns
  // a Run.
  EXPECT_GT(read_campaign(r->ps->store, con, dir, &err), 0) << err;
  r->backend = make_headless_backend(keys, dir, &err);
  EXPECT_TRUE(r->backend) << err;
  r->display = std::make_unique<Display>(*r->backend, WindowConfig{});
  try {
    SUMMAR(*r->ps, *r->display, 1, dir);
  } catch (const ProgramEnd& e) {
    r->status = e.status;
  }
  return r;
}

// n spectra 0.5 MHz apart from 10000 MHz, each a short decay with a line near its pump.
void make_campaign(const std::string& dir, int n) {
  // The series gives n files named s###.spk whose pumps start at 10000 MHz and rise by 0.5 MHz,
  // matching fpump below.
  testing::run_description(dir,
                           "points 256\nnoise 30 7\ndrift 2000 1.5\nline 10003.1 4000 40 1\n"
                           "series s###.spk 10000 0.5 " +
                               std::to_string(n) + "\n");
}

class SummaryKeys : public ::testing::Test {
 protected:
  void SetUp() override { make_campaign(dir_.path(), 20); }
  double fpump(int p) const { return 10000.0 + 0.5 * (p - 1); }
  // For 20 spectra the span is 9.5 MHz, so the left edge is about 10000 - 0.19 = 9999.81; right0
  // then takes 0.02 of the 9.69 MHz from that edge, about 10009.694.
  double left0() const { return fpump(1) - k002 * (fpump(20) - fpump(1)); }
  double right0() const { return fpump(20) + k002 * (fpump(20) - left0()); }
  TempDir dir_;
};

// The cursor starts at 11, and K and L move it by ten, clamped to 1..20: K from 11 gives 1, L from
// 11 gives 21 clamped to 20, and in Kl<END>K the K from 20 gives 10.
TEST_F(SummaryKeys, FirstDrawingAndCursorSteps) {
  struct Case {
    const char* keys;
    int icur;
  } cases[] = {
      {"", 11},      {"k", 10},        {"K", 1},       {"kkkkkkkkkkkK", 1},  // never below 1
      {"l", 12},     {"L", 20},        {"LL", 20},     {"<HOME>", 1},
      {"<END>", 20}, {"Kl<END>K", 10}, {"x7<F1>", 11},  // keys without a meaning
  };
  for (const auto& c : cases) {
    auto r = run_summary(dir_.path(), c.keys);
    const SummaryView& v = r->ps->summary;
    EXPECT_EQ(r->status, 3) << c.keys;
    EXPECT_EQ(v.ICUR, c.icur) << c.keys;
    EXPECT_EQ(v.FCUR, fpump(c.icur)) << c.keys;
    EXPECT_EQ(v.FLEFT, left0()) << c.keys;
    EXPECT_EQ(v.FRIGHT, right0()) << c.keys;
    // None of the cursor keys touches the style, blanking, NFCALL or SMODE, and none of them moves
    // the window edges.
    EXPECT_EQ(v.ISTYLE, -1);
    EXPECT_EQ(r->ps->spec.BLANK, -1);  // spurious-line blanking starts switched off
    EXPECT_EQ(r->ps->fft.NFCALL, 1);
    EXPECT_EQ(r->ps->SMODE, 1);
  }
}

// Each E narrows the window about the cursor; after 30 of them the width stays at 0.1 MHz, centred
// on pump 11 at 10005 MHz.
TEST_F(SummaryKeys, ZoomInStopsAtATenthOfAMegahertz) {
  auto r = run_summary(dir_.path(), std::string(30, 'E'));
  const SummaryView& v = r->ps->summary;
  EXPECT_EQ(v.ICUR, 11);
  EXPECT_NEAR(v.FRIGHT - v.FLEFT, 0.1, 1e-6);
  EXPECT_NEAR(0.5 * (v.FLEFT + v.FRIGHT), fpump(11), 1e-9);
}

// Zooming out with Q or q, even after zooming in, clamps the edges to 0.1 MHz beyond the first and
// last pumps.
TEST_F(SummaryKeys, ZoomOutIsHeldNearTheEnds) {
  for (const char* keys : {"QQQQ", "qqqqqqqqqqqqqqqq", "EEEQQQQQQQ"}) {
    auto r = run_summary(dir_.path(), keys);
    const SummaryView& v = r->ps->summary;
    EXPECT_EQ(v.FLEFT, fpump(1) - k01) << keys;
    EXPECT_EQ(v.FRIGHT, fpump(20) + k01) << keys;
  }
}

// In a zoomed window, K, L, HOME and END stop at the first and last spectra inside it, k and l
// still step by one, and FLEFT is unchanged, so moving the cursor never scrolls the window.
TEST_F(SummaryKeys, CursorStaysInsideANarrowWindow) {
  // Two coarse zooms leave a window about 2.5 MHz wide around spectrum 11.
  auto base = run_summary(dir_.path(), "EE");
  const double lo = base->ps->summary.FLEFT, hi = base->ps->summary.FRIGHT;
  int first = 1, last = 20;
  while (fpump(first) < lo) ++first;
  while (fpump(last) > hi) --last;
  ASSERT_GT(first, 1);
  ASSERT_LT(last, 20);
  struct Case {
    const char* keys;
    int icur;
  } cases[] = {{"EEL", last},     {"EEK", first}, {"EE<HOME>", first},
               {"EE<END>", last}, {"EEl", 12},    {"EEk", 10}};
  for (const auto& c : cases) {
    auto r = run_summary(dir_.path(), c.keys);
    EXPECT_EQ(r->ps->summary.ICUR, c.icur) << c.keys;
    EXPECT_EQ(r->ps->summary.FLEFT, lo) << c.keys;
  }
}

// A shifts the window down and S up; repeated shifts stop with the edge 0.1 of the window width
// beyond the end pump, and D is formed in float as the screen forms it.
TEST_F(SummaryKeys, WindowShiftsStopNearTheEnds) {
  auto r = run_summary(dir_.path(), "EE" + std::string(10, 'A'));
  const SummaryView& v = r->ps->summary;
  const float D = static_cast<float>(v.FRIGHT - v.FLEFT);
  EXPECT_NEAR(v.FLEFT, fpump(1) - static_cast<double>(0.1f * D), 1e-4);
  EXPECT_GE(v.FCUR, v.FLEFT);
  EXPECT_LE(v.FCUR, v.FRIGHT);  // the cursor followed the window
  auto s = run_summary(dir_.path(), "EE" + std::string(10, 'S'));
  const SummaryView& w = s->ps->summary;
  EXPECT_NEAR(w.FRIGHT, fpump(20) + static_cast<double>(0.1f * D), 1e-4);
  EXPECT_GE(w.FCUR, w.FLEFT);
  EXPECT_LE(w.FCUR, w.FRIGHT);
}

// Z scales YSCALE by 1.1 * 1.364 and w divides it by 1.1, both in float, so exact equality holds;
// the last run shows that the closing R brings back the first cursor, edges and scale.
TEST_F(SummaryKeys, IntensityStyleAndRestore) {
  auto r0 = run_summary(dir_.path(), "");
  const float y0 = r0->ps->YSCALE;
  auto z = run_summary(dir_.path(), "Z");
  EXPECT_EQ(z->ps->YSCALE, y0 * 1.1f * 1.364f);
  auto w = run_summary(dir_.path(), "w");
  EXPECT_EQ(w->ps->YSCALE, y0 / 1.1f);
  auto p = run_summary(dir_.path(), "p");
  EXPECT_EQ(p->ps->summary.ISTYLE, 1);
  auto r = run_summary(dir_.path(), "EEKZZPR");
  const SummaryView& v = r->ps->summary;
  EXPECT_EQ(v.ICUR, 11);
  EXPECT_EQ(v.FLEFT, left0());
  EXPECT_EQ(v.FRIGHT, right0());
  EXPECT_EQ(r->ps->YSCALE, y0);
  EXPECT_EQ(v.ISTYLE, 1);  // the style is not restored
  // The active cutoffs are left equal to the ones stored at index 20.
  EXPECT_EQ(r->ps->store.NSKB, r->ps->store.NSKIPB[20]);
  EXPECT_EQ(r->ps->store.NSKE, r->ps->store.NSKIPE[20]);
}

// ENTER asks for confirmation: y or Y ends with 0, n returns to the screen, and any other key is
// ignored while asking.
TEST_F(SummaryKeys, EndingTheProgram) {
  EXPECT_EQ(run_summary(dir_.path(), "<ESC>")->status, 0);
  EXPECT_EQ(run_summary(dir_.path(), "<ENTER>y")->status, 0);
  EXPECT_EQ(run_summary(dir_.path(), "<ENTER>xq<ESC>Y")->status, 0);  // other keys ignored
  auto r = run_summary(dir_.path(), "<ENTER>n");
  EXPECT_EQ(r->status, 3);  // back on the screen, waiting for a key
  // The top row carrying the file label again shows that the screen was redrawn.
  EXPECT_EQ(r->display->grid()[0].substr(0, 22), " file:                ");
}

// The starting cursor fits n/2 + 1 in integer division: 20 gives 11, 2 gives 2 and 1 gives 1. With
// one spectrum every cursor key leaves it at 1 and the window is 2 MHz on each side of the pump.
TEST(SummaryFew, OneAndTwoSpectra) {
  TempDir one;
  make_campaign(one.path(), 1);
  for (const char* keys : {"", "K", "L", "<HOME>", "<END>", "kl"}) {
    auto r = run_summary(one.path(), keys);
    EXPECT_EQ(r->ps->summary.ICUR, 1);
    EXPECT_EQ(r->ps->summary.FLEFT, 10000.0 - 2);
    EXPECT_EQ(r->ps->summary.FRIGHT, 10000.0 + 2);
  }
  TempDir two;
  make_campaign(two.path(), 2);
  EXPECT_EQ(run_summary(two.path(), "")->ps->summary.ICUR, 2);
}

// The Y range figure and the bar heights follow from the files alone: the background
// subtraction and the peak-to-peak profile are computed here from the points.
TEST(SummaryPicture, YRangeAndBarsFromTheFiles) {
  TempDir dir;
  const int n = 6;
  // Indexed from 1 by spectrum and by start offset j; slot 0 is unused.
  std::vector<std::array<float, 8>> amp(n + 1);
  float biggest = 0;
  for (int p = 1; p <= n; ++p) {
    std::vector<int32_t> pts(300);
    for (int i = 0; i < 300; ++i) {
      pts[i] = static_cast<int32_t>(std::lround(
          2000.0 * p * std::exp(-i / 80.0) * std::cos(0.9 * i) + 5000 * std::exp(-i / 400.0)));
    }
    testing::write_spectrum(dir.path(), "f" + std::to_string(p), 11000.0 + p, pts, {}, 1000 + p);
    const auto r = testing::background_reference(pts, 51);
    for (int j = 1; j <= 7; ++j) {
      int lo = 1400000000, hi = -1400000000;
      // The start is max(1, 20 * (j - 4)), so j = 1..4 all begin at point 1 and are equal, while j
      // = 5, 6 and 7 begin at 20, 40 and 60.
      for (int i = std::max(1, 20 * (j - 4)); i <= 300; ++i) {
        lo = std::min(lo, r[i - 1]);
        hi = std::max(hi, r[i - 1]);
      }
      // The peak-to-peak value of the background-subtracted points, scaled by 1e-9 and then by
      // 1000 in float.
      amp[p][j] = static_cast<float>(hi - lo) * 1.0e-9f * 1000.0f;
    }
    biggest = std::max(biggest, amp[p][4]);
  }
  auto run = run_summary(dir.path(), "<snap s>");
  // The tallest full-record bar fills 45 units, and the printed Y range is 50 of those units.
  const float yscale = biggest / 45.0f;
  const double yrange = static_cast<double>(50.0f * yscale);
  char want[32];
  std::snprintf(want, sizeof want, "%8.2f", yrange);
  // Index 29 is the 30th text row.
  const std::string& bottom = run->display->grid()[29];
  // The label and the value in its field of 8 make 19 characters.
  EXPECT_EQ(bottom.substr(1, 19), std::string("Yrange /mV:") + want);
  EXPECT_EQ(bottom.substr(20, 15), std::string(15, ' '));

  // Window mapping of the plot: viewport 2..798 x 36..504 (18-pixel rows).
  const Canvas& c = run->display->canvas();
  const SummaryView& v = run->ps->summary;
  const double ytop = static_cast<double>(1.05f) * yrange;
  // The plot's lower edge lies 2.6% of ytop below zero, so a zero-height bar still sits above the
  // bottom of the viewport.
  const double ywbot = -13 * 0.002 * ytop;
  for (int p = 1; p <= n; ++p) {
    if (p == run->ps->summary.ICUR) continue;  // the cursor runs through that column
    // The pump 11000 + p is mapped linearly from FLEFT..FRIGHT onto the 796 pixels that start at x
    // = 2.
    const int x =
        2 + static_cast<int>(std::lround((10999.0 + p + 1 - v.FLEFT) / (v.FRIGHT - v.FLEFT) * 796));
    const double h =
        std::min<double>(std::max({amp[p][1], amp[p][4], amp[p][5]}), static_cast<float>(ytop));
    const int want_row = 504 - static_cast<int>(std::lround((h - ywbot) / (ytop - ywbot) * 468));
    int top = -1;
    // The bar top is the first pixel, scanning down from 37, whose index differs from 1; a
    // tolerance of one pixel covers rounding.
    for (int y = 37; y < 504 && top < 0; ++y) {
      if (c.at(x, y) != 1) top = y;
    }
    EXPECT_NEAR(top, want_row, 1) << "spectrum " << p;
  }
}

}  // namespace
}  // namespace torve
