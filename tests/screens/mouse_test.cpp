// The mouse on the screens, driven in-process by key scripts with pointer names: where a
// click puts the cursor or the marker (the frequency of the pixel computed here from the
// window and the plot's pixel columns), the wheel zoom that keeps the frequency under the
// pointer, drags, the cells of the Interferograms screen, the cutoff cursors, the
// synthesis menu's items and the line list's rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/fmt.hpp"
#include "display/backends.hpp"
#include "display/display.hpp"
#include "screens/fft_screen.hpp"
#include "screens/interferograms.hpp"
#include "screens/summary.hpp"
#include "state/program_state.hpp"
#include "support/campaign.hpp"
#include "support/fft_visit.hpp"
#include "support/power_reference.hpp"
#include "support/spectra.hpp"
#include "support/text_files.hpp"

namespace torve {
namespace {

using testing::TempDir;

// The default window, 800 x 540: text rows of 18 pixels, and the plot's pixel columns
// 2 .. 798 (two pixels in from each side), which show the window's left and right edges.
constexpr int kWidth = 800;
constexpr int kFirstColumn = 2, kLastColumn = kWidth - 2;
constexpr int kPlotY = 300;  // a pixel row inside every plot

// The frequency drawn at the middle of pixel column px of a plot showing left..right.
double frequency_at(int px, double left, double right) {
  return left + (px - kFirstColumn) * (right - left) / (kLastColumn - kFirstColumn);
}
// The pixel column frequency f is drawn at.
int column_of(double f, double left, double right) {
  return static_cast<int>(
      std::lround(kFirstColumn + (f - left) * (kLastColumn - kFirstColumn) / (right - left)));
}
// A pixel row in the middle of text row r.
int y_of_row(int r) { return (r - 1) * 18 + 9; }

std::string at(int x, int y) { return " " + std::to_string(x) + " " + std::to_string(y) + ">"; }
std::string click(int x, int y = kPlotY) { return "<click" + at(x, y); }
std::string dclick(int x, int y = kPlotY) { return "<dclick" + at(x, y); }
std::string rclick(int x, int y = kPlotY) { return "<rclick" + at(x, y); }
std::string wheel(int steps, int x, int y = kPlotY) {
  return "<wheel " + std::to_string(steps) + at(x, y);
}
std::string swheel(int steps, int x, int y = kPlotY) {
  return "<swheel " + std::to_string(steps) + at(x, y);
}
std::string drag(int x1, int x2, int y = kPlotY) {
  return "<drag " + std::to_string(x1) + " " + std::to_string(y) + at(x2, y);
}

// One run of a screen on a key script, with the program state it leaves behind.
struct Shown {
  std::unique_ptr<ProgramState> ps;
  int status = -1;  // 0 when the screen returned, else the status the keys ended with
  std::vector<std::string> grid;
  std::vector<uint8_t> pixels;
  const std::string& row(int r) const { return grid[static_cast<size_t>(r - 1)]; }
  int pixel(int x, int y) const { return pixels[static_cast<size_t>(y) * kWidth + x]; }
};

class MouseTest : public ::testing::Test {
 protected:
  void load(const std::string& desc) { testing::run_description(dir_.path(), desc); }

  std::unique_ptr<ProgramState> fresh() const {
    auto ps = testing::read_state(dir_.path());
    ps->line_list_path = dir_.file("lines.txt");
    return ps;
  }

  // f(ps, display) on a fresh state of the directory, keys from `keys`.
  template <class F>
  Shown run(const std::string& keys, F f) const {
    Shown r;
    r.ps = fresh();
    std::string err;
    auto backend = make_headless_backend(keys, dir_.path(), &err);
    EXPECT_TRUE(backend) << err;
    Display d(*backend, WindowConfig{});
    try {
      f(*r.ps, d);
      r.status = 0;
    } catch (const ProgramEnd& e) {
      r.status = e.status;
    }
    r.grid = d.grid();
    r.pixels = d.canvas().pixels();
    return r;
  }

  Shown summary(const std::string& keys) const {
    return run(keys, [&](ProgramState& ps, Display& d) { SUMMAR(ps, d, 1, dir_.path()); });
  }
  // The FFT screen for position p, opened as the Summary screen opens it.
  Shown fft(int p, const std::string& keys) const {
    return run(keys, [&](ProgramState& ps, Display& d) {
      SpectrumStore& st = ps.store;
      const int k = st.INDX[p];
      st.XSTEP = st.XSTEPK[k];
      st.YSTEP = st.YSTEPK[k];
      LOOKSP(ps, d, p, k);
    });
  }
  Shown interferograms(int icur, const std::string& keys) const {
    return run(keys, [&](ProgramState& ps, Display& d) {
      ps.YSCALE = 0.05f;
      INTCOM(ps, d, icur, 1);
    });
  }

  std::vector<std::string> list_lines() const {
    std::vector<std::string> out;
    for (const std::string& l : testing::lines_of(testing::slurp(dir_.file("lines.txt")))) {
      if (!l.empty() && l[0] != '!') out.push_back(l);
    }
    return out;
  }

  TempDir dir_;
};

// ---- Summary screen ----------------------------------------------------------------------

// Twenty spectra 0.5 MHz apart from 10000 MHz: bars about 40 pixel columns apart.
const char* const kTwenty =
    "points 256\nnoise 30 7\ndrift 2000 1.5\nline 10003.1 4000 40 1\nseries s###.spk 10000 0.5 "
    "20\n";
double pump(int p) { return 10000.0 + 0.5 * (p - 1); }
// The first window: 0.02 of the span beyond the first and last pump frequencies.
const double kLeft0 = pump(1) - static_cast<double>(0.02f) * (pump(20) - pump(1));
const double kRight0 = pump(20) + static_cast<double>(0.02f) * (pump(20) - kLeft0);

TEST_F(MouseTest, SummaryClickOnOrNearABarMovesTheCursor) {
  load(kTwenty);
  struct Case {
    int bar, dx, dy;
    int icur;  // 11 (the first cursor) when nothing is picked
  } cases[] = {
      {5, 0, 0, 5},
      {5, 3, 0, 5},
      {5, -5, 0, 5},
      {17, 2, 150, 17},
      {5, 9, 0, 11},             // between two bars
      {5, 0, -kPlotY + 10, 11},  // on the top text row
  };
  for (const Case& c : cases) {
    const int x = column_of(pump(c.bar), kLeft0, kRight0) + c.dx;
    const Shown r = summary(click(x, kPlotY + c.dy));
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.ps->summary.ICUR, c.icur) << c.bar << " " << c.dx << " " << c.dy;
    EXPECT_NE(r.row(1).find(r.ps->store.FILNAM[c.icur]), std::string::npos) << r.row(1);
    EXPECT_EQ(r.ps->summary.FLEFT, kLeft0);  // the window stays
  }
  // A right click picks nothing.
  const Shown r = summary(rclick(column_of(pump(5), kLeft0, kRight0)));
  EXPECT_EQ(r.ps->summary.ICUR, 11);
}

TEST_F(MouseTest, SummaryDoubleClickOpensTheSpectrum) {
  load(kTwenty);
  const Shown r = summary(dclick(column_of(pump(7), kLeft0, kRight0) + 1));
  EXPECT_EQ(r.status, 3);  // the keys ran out on the FFT screen
  EXPECT_EQ(r.ps->summary.ICUR, 7);
  EXPECT_EQ(r.ps->store.ICOLK[7], 11);  // visited
  EXPECT_NE(r.row(30).find(r.ps->store.FILNAM[7]), std::string::npos) << r.row(30);
  EXPECT_NE(r.row(1).find("kHz  --> f-f.p="), std::string::npos) << r.row(1);
}

TEST_F(MouseTest, SummaryWheelKeepsTheFrequencyUnderThePointer) {
  load(kTwenty);
  struct Case {
    std::string before;  // keys that set the window first
    int steps, x;
  } cases[] = {{"", 1, 400}, {"", 3, 150}, {"", 2, 700}, {"EE", -1, 300}, {"E", 4, 555}};
  for (const Case& c : cases) {
    const Shown a = summary(c.before);
    const Shown b = summary(c.before + wheel(c.steps, c.x));
    const SummaryView &va = a.ps->summary, &vb = b.ps->summary;
    const double wa = va.FRIGHT - va.FLEFT, wb = vb.FRIGHT - vb.FLEFT;
    EXPECT_NEAR(wb, wa * std::pow(0.8, c.steps), 1e-9 * wa) << c.before << " " << c.steps;
    const double f = frequency_at(c.x, va.FLEFT, va.FRIGHT);
    EXPECT_NEAR(frequency_at(c.x, vb.FLEFT, vb.FRIGHT), f, wb / 796) << c.steps << " " << c.x;
    EXPECT_LE(std::abs(column_of(f, vb.FLEFT, vb.FRIGHT) - c.x), 1);
    // The cursor stays on a spectrum in the window.
    EXPECT_GE(vb.FCUR, vb.FLEFT);
    EXPECT_LE(vb.FCUR, vb.FRIGHT);
    EXPECT_EQ(vb.FCUR, pump(vb.ICUR));
  }
}

TEST_F(MouseTest, SummaryWheelStopsWhereTheKeysStop) {
  load(kTwenty);
  // Zooming out ends 0.1 MHz beyond the first and last spectra, as Q does.
  const Shown out = summary("EE" + wheel(-40, 400));
  EXPECT_EQ(out.ps->summary.FLEFT, pump(1) - static_cast<double>(0.1f));
  EXPECT_EQ(out.ps->summary.FRIGHT, pump(20) + static_cast<double>(0.1f));
  // Zooming in stops at 0.1 MHz, the frequency under the pointer still there.
  const int x = 440;  // between the bars of 10005.0 and 10005.5 MHz
  const Shown in = summary(wheel(60, x));
  const SummaryView& v = in.ps->summary;
  EXPECT_NEAR(v.FRIGHT - v.FLEFT, static_cast<double>(0.1f), 1e-9);
  const double f = frequency_at(x, kLeft0, kRight0);
  EXPECT_NEAR(frequency_at(x, v.FLEFT, v.FRIGHT), f, 0.1 / 796);
  // No spectrum in that narrow window: the cursor stays where it was.
  ASSERT_GT(v.FLEFT, pump(11));
  ASSERT_LT(v.FRIGHT, pump(12));
  EXPECT_EQ(v.ICUR, 11);
  // Zoomed in far left: the cursor comes to the nearest spectrum inside, from the right.
  const Shown left = summary(wheel(5, 60));
  const SummaryView& w = left.ps->summary;
  int highest_inside = 20;
  while (pump(highest_inside) > w.FRIGHT) --highest_inside;
  ASSERT_GE(pump(highest_inside), w.FLEFT);
  EXPECT_EQ(w.ICUR, highest_inside);
}

TEST_F(MouseTest, SummaryShiftWheelIsTheIntensityZoom) {
  load(kTwenty);
  EXPECT_EQ(summary(swheel(2, 400)).ps->YSCALE, summary("ww").ps->YSCALE);
  EXPECT_EQ(summary(swheel(-3, 400)).ps->YSCALE, summary("zzz").ps->YSCALE);
  EXPECT_NE(summary(swheel(1, 400)).ps->YSCALE, summary("").ps->YSCALE);
}

TEST_F(MouseTest, SummaryDragMovesTheWindowWithThePointer) {
  load(kTwenty);
  const double D = kRight0 - kLeft0;
  const Shown r = summary("EE");
  const double l = r.ps->summary.FLEFT, w = r.ps->summary.FRIGHT - l;
  // The pointer moved 100 columns left: the window 100 columns' worth right.
  const Shown a = summary("EE" + drag(500, 400));
  EXPECT_NEAR(a.ps->summary.FLEFT, l + 100 * w / 796, 1e-9);
  EXPECT_NEAR(a.ps->summary.FRIGHT - a.ps->summary.FLEFT, w, 1e-9);
  EXPECT_GE(a.ps->summary.FCUR, a.ps->summary.FLEFT);  // the cursor kept in the window
  // Far to the right: held 0.1 of the width beyond the last spectrum, as key S holds it.
  const Shown b = summary(drag(780, 10));
  EXPECT_NEAR(b.ps->summary.FRIGHT, pump(20) + static_cast<double>(0.1f * static_cast<float>(D)),
              1e-9);
  EXPECT_NEAR(b.ps->summary.FRIGHT - b.ps->summary.FLEFT, D, 1e-9);
  // A drag that starts outside the plot moves nothing.
  const Shown c = summary("<drag 500 10 100 10>");
  EXPECT_EQ(c.ps->summary.FLEFT, kLeft0);
}

// ---- FFT screen --------------------------------------------------------------------------

// Three spectra 0.25 MHz apart; the line (one component) lies 0.95 MHz above the second
// one's pump frequency: at 30950 kHz on its intermediate-frequency axis.
const char* const kThree =
    "points 1024\nnoise 30 4\nline 10001.2 4000 0 6\nseries a##.spk 10000 0.25 3\n";
constexpr double kLineIF = (10001.2 - 10000.25 + 30) * 1000;

// The first window of the FFT screen, kHz.
constexpr double kXLeft0 = 25000, kXRight0 = 35000;
constexpr double kPixel0 = (kXRight0 - kXLeft0) / 796;

// The spectrum point with the largest value inside the window: the drawn peak. Its
// position, kHz.
double drawn_peak(const ProgramState& ps) {
  int best = 1;
  for (int i = 1; i <= ps.fft.NSP; ++i) {
    const double x = (i - 1) * ps.fft.DFFT;
    if (x < kXLeft0 || x > kXRight0) continue;
    if (ps.spec.SPEC[static_cast<size_t>(i)] > ps.spec.SPEC[static_cast<size_t>(best)]) best = i;
  }
  return (best - 1) * ps.fft.DFFT;
}

TEST_F(MouseTest, FftClickPutsTheMarkerAtThePixelsFrequency) {
  load(kThree);
  const Shown first = fft(2, "");
  const double peak = drawn_peak(*first.ps);
  ASSERT_NEAR(peak, kLineIF, 10);  // the line, within a point of the transform
  const int px = column_of(peak, kXLeft0, kXRight0);

  const Shown r = fft(2, click(px));
  const double xmark = r.ps->fftview.XMARK;
  EXPECT_NEAR(xmark, frequency_at(px, kXLeft0, kXRight0), 1e-9);
  EXPECT_LE(std::fabs(xmark - peak), kPixel0 / 2 + 1e-9);  // on the peak's pixel
  EXPECT_LE(std::fabs(xmark - kLineIF), kPixel0 + r.ps->fft.DFFT);
  // Row 1 shows it as the marker keys do.
  const std::string row1 = fmt::F(xmark, 7, 1) +
                           "kHz  --> f-f.p=" + fmt::F(xmark / 1000 - 30, 8, 4) +
                           ",  f=" + fmt::F(10000.25 + xmark / 1000 - 30, 10, 4) + " MHz";
  EXPECT_EQ(r.row(1).substr(0, row1.size()), row1);
  // The plot's edge columns are its edges; a click off the plot leaves the marker.
  EXPECT_EQ(fft(2, click(kFirstColumn)).ps->fftview.XMARK, kXLeft0);
  EXPECT_NEAR(fft(2, click(kLastColumn)).ps->fftview.XMARK, kXRight0, 1e-9);
  EXPECT_EQ(fft(2, click(1)).ps->fftview.XMARK, 30000);
  EXPECT_EQ(fft(2, click(400, 10)).ps->fftview.XMARK, 30000);
}

TEST_F(MouseTest, FftDoubleClickMeasuresAndRightClickTakesTheLine) {
  load(kThree);
  const int px = column_of(drawn_peak(*fft(2, "").ps), kXLeft0, kXRight0);
  // A double click is a click and O; a right click is a click and 9.
  const Shown d = fft(2, dclick(px));
  const Shown o = fft(2, click(px) + "O");
  EXPECT_EQ(d.row(1), o.row(1));
  EXPECT_EQ(d.row(2), o.row(2));
  EXPECT_NE(d.row(1).find("<-peak->"), std::string::npos) << d.row(1);
  const size_t f = d.row(1).find("f=");
  ASSERT_NE(f, std::string::npos);
  EXPECT_NEAR(std::stod(d.row(1).substr(f + 2, 10)), 10001.2, 0.005);

  const Shown m = fft(2, rclick(px));
  const Shown nine = fft(2, click(px) + "9");
  EXPECT_EQ(m.row(1), nine.row(1));
  EXPECT_EQ(m.pixels, nine.pixels);
  // Each went into the line list as its key does: two peaks, then two markers.
  const std::vector<std::string> lines = list_lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].substr(0, 5), "peak ");
  EXPECT_EQ(lines[2].substr(0, 7), "marker ");
  const std::vector<std::string> marker = testing::fields_of(lines[2]);
  EXPECT_NEAR(std::stod(marker[2]), frequency_at(px, kXLeft0, kXRight0), 0.05);
}

TEST_F(MouseTest, FftWheelZoomsAroundThePointer) {
  load(kThree);
  struct Case {
    int steps, x;
  } cases[] = {{1, 400}, {3, 476}, {2, 100}, {5, 790}, {-1, 300}};
  for (const Case& c : cases) {
    const Shown r = fft(2, wheel(c.steps, c.x));
    const FftView& v = r.ps->fftview;
    const double w = v.XRIGHT - v.XLEFT;
    EXPECT_NEAR(w, 10000 * std::pow(0.8, c.steps), 1e-6) << c.steps;
    const double f = frequency_at(c.x, kXLeft0, kXRight0);
    EXPECT_NEAR(frequency_at(c.x, v.XLEFT, v.XRIGHT), f, w / 796) << c.steps << " " << c.x;
    // The marker stays inside the window, where it was if it can.
    EXPECT_EQ(v.XMARK, std::clamp(30000.0, v.XLEFT, v.XRIGHT));
  }
  // Zoomed out as far as the spectrum goes: 0 to the Nyquist frequency, 0.0005/spacing.
  const Shown out = fft(2, wheel(-30, 400));
  EXPECT_EQ(out.ps->fftview.XLEFT, 0);
  EXPECT_EQ(out.ps->fftview.XRIGHT, static_cast<double>(0.0005f / 1e-8f));
  // The status row shows the new width, as after Q and E.
  const Shown one = fft(2, wheel(1, 400));
  EXPECT_NE(one.row(30).find("X_range ->" + fmt::F(8000.0, 8, 2) + " kHz"), std::string::npos)
      << one.row(30);
}

TEST_F(MouseTest, FftShiftWheelChangesTheVerticalScale) {
  load(kThree);
  const float vmax = fft(2, "").ps->fftview.VMAX;
  EXPECT_EQ(fft(2, swheel(2, 400)).ps->fftview.VMAX, vmax * 0.8f * 0.8f);
  EXPECT_EQ(fft(2, swheel(-1, 400)).ps->fftview.VMAX, vmax * 1.25f);
  const Shown r = fft(2, swheel(3, 400));
  EXPECT_EQ(r.ps->fftview.XLEFT, kXLeft0);  // the window stays
}

TEST_F(MouseTest, FftDragShiftsTheWindow) {
  load(kThree);
  const Shown a = fft(2, drag(400, 300));
  EXPECT_NEAR(a.ps->fftview.XLEFT, kXLeft0 + 100 * kPixel0, 1e-9);
  EXPECT_NEAR(a.ps->fftview.XRIGHT, kXRight0 + 100 * kPixel0, 1e-9);
  EXPECT_EQ(a.ps->fftview.XMARK, 30000);  // the marker stays on its frequency
  // Widened to 15000..45000 kHz, then dragged far right: the window stops at 0.
  const Shown b = fft(2, "Q" + drag(50, 790));
  EXPECT_EQ(b.ps->fftview.XLEFT, 0);
  EXPECT_EQ(b.ps->fftview.XRIGHT, 30000);
  EXPECT_EQ(b.ps->fftview.XMARK, 30000);
  // Dragged so far that the marker's frequency leaves the window: it waits at the edge.
  const Shown c = fft(2, drag(700, 100));
  EXPECT_EQ(c.ps->fftview.XMARK, c.ps->fftview.XLEFT);
  // A drag that starts off the plot does nothing.
  EXPECT_EQ(fft(2, "<drag 400 10 100 300>").ps->fftview.XLEFT, kXLeft0);
}

// ---- Interferograms screen ---------------------------------------------------------------

const char* const kTwelve =
    "points 256\nnoise 30 5\nline 9001.1 3000 40 1\nseries a##.spk 9000 0.25 12\n";

TEST_F(MouseTest, InterferogramsClickOpensTheCellUnderThePointer) {
  load(kTwelve);
  // The page around position 6 shows positions 2..10. A cell is the part of the window
  // its label heads: text columns 1-27, 28-54, 55-80 (pixels 0, 270, 540 on) and text
  // rows 1-10, 11-20, 21-30 (pixels 0, 180, 360 on).
  struct Case {
    int x, y, cell;
  } cases[] = {{10, 10, 1}, {269, 179, 1}, {270, 100, 2}, {539, 170, 2}, {540, 0, 3},
               {0, 180, 4}, {400, 359, 5}, {799, 360, 9}, {300, 539, 8}};
  for (const Case& c : cases) {
    const Shown r = interferograms(6, click(c.x, c.y));
    EXPECT_EQ(r.status, 3);  // the keys ran out on the FFT screen
    const int opened = 2 + c.cell - 1;
    for (int q = 1; q <= 12; ++q) {
      EXPECT_EQ(r.ps->store.ICOLK[q] == 11, q == opened) << c.x << "," << c.y << " q " << q;
    }
    EXPECT_NE(r.row(30).find(r.ps->store.FILNAM[opened]), std::string::npos) << r.row(30);
  }
}

TEST_F(MouseTest, InterferogramsRightClickShowsTheParameters) {
  load(kTwelve);
  const Shown r = interferograms(6, rclick(400, 200));  // cell 5: position 6
  EXPECT_EQ(r.row(4).substr(17, 16 + r.ps->store.FILNAM[6].size()),
            "Spectral file:  " + r.ps->store.FILNAM[6]);
  // The wheel and drags do nothing here.
  const Shown w = interferograms(6, "<snap a>" + wheel(3, 400, 200) + drag(100, 500, 200));
  const Shown plain = interferograms(6, "");
  EXPECT_EQ(w.pixels, plain.pixels);
}

TEST_F(MouseTest, InterferogramsEmptyCellsIgnoreClicks) {
  load("points 256\nnoise 30 5\nseries b##.spk 9000 0.25 5\n");
  const Shown r = interferograms(3, click(700, 500) + rclick(700, 500));  // cell 9
  EXPECT_EQ(r.status, 3);
  for (int q = 1; q <= 5; ++q) EXPECT_NE(r.ps->store.ICOLK[q], 11);
  EXPECT_EQ(r.row(4).find("Spectral file:"), std::string::npos);
}

TEST_F(MouseTest, ADoubleClickThatOpenedAScreenIsNotTakenThere) {
  // The first click opens the FFT screen; the double click of the same two presses must
  // not measure a line there.
  load(kTwelve);
  const Shown r = interferograms(6, dclick(400, 200));
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.ps->fftview.XMARK, 30000);
  EXPECT_EQ(r.row(1).substr(0, 10), "30000.0kHz");
  EXPECT_TRUE(list_lines().empty());
  // A click of its own there, and a double click works.
  const Shown s = interferograms(6, click(400, 200) + dclick(300));
  EXPECT_EQ(list_lines().size(), 1u);
  EXPECT_NE(s.row(1).find("f="), std::string::npos);
}

// ---- Single interferogram screen ---------------------------------------------------------

// One record of 1024 points, cutoffs 0 and 5 as stored: the cursors at points 0 and 1019,
// drawn at the columns of a plot showing points 1..1024.
const char* const kOne =
    "points 1024\nnoise 20 9\nline 10000 600000 0 2\nline 10000.9 300000 0 1\nfile c.spk 10000\n";
int point_column(double point) { return column_of(point, 1, 1024); }
int point_at(int px) { return static_cast<int>(std::lround(frequency_at(px, 1, 1024))); }

TEST_F(MouseTest, DraggingACutoffCursorMovesItWithinTheKeysLimits) {
  load(kOne);
  const int left = point_column(0), right = point_column(1019);
  struct Case {
    int from, to;
    int nskb, nske;
  } cases[] = {
      {left + 3, 400, point_at(400), 5},          // the left cursor to the pointer's point
      {right - 4, 600, 0, 1024 - point_at(600)},  // the right one
      {left + 2, 797, 1018, 5},                   // never past the other: a step short
      {right, 0, 0, 1023},                        // a step beyond the left one
      {right + 1, 799, 0, 0},                     // not past the last point
      {left + 1, 0, 0, 5},                        // not below point 0
      {400, 500, 0, 5},                           // far from both: nothing moves
  };
  for (const Case& c : cases) {
    const Shown r = fft(1, "I" + drag(c.from, c.to));
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.ps->store.NSKB, c.nskb) << c.from << " -> " << c.to;
    EXPECT_EQ(r.ps->store.NSKE, c.nske) << c.from << " -> " << c.to;
    // The row of the points in use follows.
    EXPECT_NE(r.row(30).find("in use:" + fmt::I(c.nskb, 5) + "," + fmt::I(1024 - c.nske, 4)),
              std::string::npos)
        << r.row(30);
  }
}

TEST_F(MouseTest, DraggedCutoffsRecalculateTheSpectrum) {
  load(kOne);
  const int nskb = point_at(100);
  const Shown before = fft(1, "");
  const Shown r = fft(1, "I" + drag(point_column(0) + 1, 100) + "<ENTER>");
  EXPECT_EQ(r.ps->store.NSKB, nskb);
  // The power at the marker (30000 kHz), by direct transform of the points now in use.
  const SpectrumStore& st = r.ps->store;
  const int k = st.INDX[1];
  std::vector<int32_t> pts(st.IDAT(k), st.IDAT(k) + 1 + st.NPTSK[k]);
  const double dfft = r.ps->fft.DFFT;
  const int im = static_cast<int>(std::lround(30000 / dfft)) + 1;
  const double want = testing::reference_power(pts.data(), st.NPTSK[k], nskb, 5, 4, im, im)[0];
  ASSERT_GT(want, 1000);
  auto y_of = [](const std::string& row1) {
    const size_t y = row1.find("Y:");
    EXPECT_NE(y, std::string::npos) << row1;
    return y == std::string::npos ? 0.0 : std::stod(row1.substr(y + 2));
  };
  EXPECT_NEAR(y_of(r.row(1)), want, 1e-4 * want);
  EXPECT_GT(std::fabs(y_of(before.row(1)) - want), 1e-2 * want);  // the cutoff did change it
}

// ---- Synthesis menu and the line list ----------------------------------------------------

TEST_F(MouseTest, SynthesisMenuClickTypesTheItemDoubleClickAnswersIt) {
  load(kTwenty);
  const std::string prompt = "      Select 1-9 (ENTER=Exit) .....  ";
  // Items 1 to 8 stand on rows 6 to 13, item 9 on row 15.
  const Shown a = summary("U" + click(100, y_of_row(8)));
  EXPECT_NE(a.row(17).find(prompt + "3"), std::string::npos) << a.row(17);
  const Shown b = summary("U" + click(100, y_of_row(8)) + "<ENTER>");
  EXPECT_TRUE(std::any_of(b.grid.begin(), b.grid.end(), [](const std::string& row) {
    return row.find("New n for FFT (1...5) =") != std::string::npos;
  }));
  const Shown c = summary("U" + dclick(100, y_of_row(9)));
  EXPECT_EQ(c.ps->SMODE, 2);  // item 4 answered: amplitude
  const Shown d = summary("U" + click(600, y_of_row(15)) + click(100, y_of_row(3)));
  EXPECT_NE(d.row(17).find(prompt + "9"), std::string::npos) << "kept: " << d.row(17);
  const Shown e = summary("U5" + click(100, y_of_row(16)));
  EXPECT_NE(e.row(17).find(prompt + "5"), std::string::npos) << "kept: " << e.row(17);
  // The questions of the items take typed answers only.
  const Shown f = summary("U1<ENTER>" + dclick(100, y_of_row(6)) + "0.02<ENTER>");
  EXPECT_EQ(f.ps->synth.SDF, 0.02);
}

TEST_F(MouseTest, LineListClickSelectsALineDoubleClickReturns) {
  load(kThree);
  const int px = column_of(drawn_peak(*fft(2, "").ps), kXLeft0, kXRight0);
  // Two lines measured; the list shows them on rows 8 and 9.
  const std::string two = dclick(px) + "9M";
  const Shown a = fft(2, two + click(100, y_of_row(9)));
  EXPECT_NE(a.row(9).find("marker"), std::string::npos) << a.row(9);
  // The selected row stands on blue (colour 1), the other on the grey. (The list grows
  // by two lines with every run: the newest two stay on the same rows.)
  auto back = [](const Shown& r, int row) { return r.pixel(795, (row - 1) * 18); };
  EXPECT_EQ(back(a, 9), 1);
  EXPECT_EQ(back(a, 8), 7);
  const Shown b = fft(2, two + click(100, y_of_row(9)) + click(100, y_of_row(8)));
  EXPECT_EQ(back(b, 9), 7);
  EXPECT_EQ(back(b, 8), 1);
  // A double click on a line returns as ENTER does; off the lines it does not.
  const Shown c = fft(2, two + dclick(100, y_of_row(9)));
  const Shown enter = fft(2, two + "<ENTER>");
  EXPECT_EQ(c.grid, enter.grid);
  EXPECT_NE(c.row(30).find("H = help"), std::string::npos);
  const Shown d = fft(2, two + dclick(100, y_of_row(26)));
  EXPECT_NE(d.row(2).find("L I N E   L I S T"), std::string::npos) << d.row(2);
}

}  // namespace
}  // namespace torve
