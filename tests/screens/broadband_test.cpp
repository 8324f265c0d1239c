// The Broadband screen, in-process: the trace's pixel columns against the least and
// greatest synthetic value of each column worked out here from the points and the window;
// key O against a double-precision bisector fit written here, on a synthesised doublet;
// G on the scan nearest the marker; > and < over the catalogued lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/fmt.hpp"
#include "display/backends.hpp"
#include "display/display.hpp"
#include "screens/broadband_screen.hpp"
#include "screens/summary.hpp"
#include "state/program_state.hpp"
#include "support/campaign.hpp"
#include "support/spectra.hpp"
#include "support/text_files.hpp"

namespace torve {
namespace {

using testing::TempDir;

// The default window, 800 x 540: the plot spans pixel columns 2..798 (the window's left
// and right edges) and pixel rows 36 (its top, YTOP) to 504 (its bottom, YWBOT).
constexpr int kLeftColumn = 2, kRightColumn = 798;
constexpr int kTopRow = 36, kBottomRow = 504;
constexpr int kTrace = 15;

// The linear map of the drawing: window coordinate w, with w1 at pixel p1 and w2 at p2.
int pixel_of(double w, double w1, double w2, int p1, int p2) {
  return static_cast<int>(std::lround(p1 + (w - w1) * (p2 - p1) / (w2 - w1)));
}

// The frequency of pixel column px of a plot showing left..right.
double frequency_at(int px, double left, double right) {
  return left + (px - kLeftColumn) * (right - left) / (kRightColumn - kLeftColumn);
}

// A synthetic spectrum on ps: n points from f0 MHz, spacing df, as a synthesis leaves it.
void set_synthesis(ProgramState& ps, const std::vector<double>& syn, double f0, double df) {
  const int64_t n = static_cast<int64_t>(syn.size()) - 1;
  std::copy(syn.begin(), syn.end(), ps.synth.SYN.begin());
  ps.synth.SF0 = f0;
  ps.synth.SDF = df;
  ps.synth.NSYN = n;
  ps.SMODE = 2;
  SynthesisOutcome done;
  done.used = 7;
  take_synthesis(ps, done);
}

// Exponential noise with narrow lines of many heights and a few negative points, which the
// plot holds at 0.
std::vector<double> survey(int64_t n) {
  std::mt19937 rng(2024);
  std::exponential_distribution<double> noise(1.0);
  std::vector<double> v(static_cast<size_t>(n + 1), 0.0);
  for (int64_t k = 1; k <= n; ++k) v[static_cast<size_t>(k)] = noise(rng);
  std::uniform_int_distribution<int64_t> at(20, n - 20);
  for (int line = 0; line < 60; ++line) {
    const int64_t c = at(rng);
    const double h = 20.0 * (line % 13 + 1);
    for (int64_t d = -6; d <= 6; ++d) {
      v[static_cast<size_t>(c + d)] += h / (1.0 + 0.5 * static_cast<double>(d * d));
    }
  }
  for (int s = 0; s < 40; ++s) v[static_cast<size_t>(at(rng))] = -5.0;
  return v;
}

// The picture's trace checked column by column against the points: every column that
// holds points is drawn from its least to its greatest value (held within 0..YTOP), and
// reaches no further than the last point of the column before it and the first of the
// next, which the trace joins. A column holding no point is not checked; neither is the
// marker's column (drawn over in exclusive-or).
void check_trace(const Display& d, const ProgramState& ps, const BroadbandScreen& screen) {
  const PlotRect plot = plot_rect(d);
  ASSERT_EQ(plot.x1, kLeftColumn);
  ASSERT_EQ(plot.x2, kRightColumn);
  ASSERT_EQ(plot.y1, kTopRow);
  ASSERT_EQ(plot.y2, kBottomRow);
  const BroadbandState& b = ps.broadband;
  const auto& syn = ps.synth.SYN;
  const double L = b.view.XLEFT, R = b.view.XRIGHT;
  const double ytop = screen.YTOP(), ywbot = screen.YWBOT();
  auto column = [&](int64_t k) {
    return pixel_of(b.SF0 + static_cast<double>(k - 1) * b.SDF, L, R, kLeftColumn, kRightColumn);
  };
  auto row = [&](double v) {
    return pixel_of(std::clamp(v, 0.0, ytop), ywbot, ytop, kBottomRow, kTopRow);
  };
  const int cols = kRightColumn + 2;
  std::vector<int64_t> first(static_cast<size_t>(cols), 0), last(static_cast<size_t>(cols), 0);
  std::vector<double> lo(static_cast<size_t>(cols), 0), hi(static_cast<size_t>(cols), 0);
  int64_t before = 0, after = 0;  // the points just outside the plot
  float vmax = 1e-20f;
  for (int64_t k = 1; k <= b.NSYN; ++k) {
    const double f = b.SF0 + static_cast<double>(k - 1) * b.SDF;
    const double v = syn[static_cast<size_t>(k)];
    if (f >= L && f <= R) vmax = std::max(vmax, static_cast<float>(v));
    const int c = column(k);
    if (c < kLeftColumn) {
      before = k;
      continue;
    }
    if (c > kRightColumn) {
      if (after == 0) after = k;
      continue;
    }
    const size_t i = static_cast<size_t>(c);
    if (first[i] == 0) {
      first[i] = k;
      lo[i] = hi[i] = v;
    }
    last[i] = k;
    lo[i] = std::min(lo[i], v);
    hi[i] = std::max(hi[i], v);
  }
  // The automatic scale is the largest value in the window.
  EXPECT_EQ(b.VMAX, vmax);

  const int marker = pixel_of(b.view.XMARK, L, R, kLeftColumn, kRightColumn);
  const int baseline = row(0.0);
  int checked = 0;
  int64_t prev_last = before;
  for (int c = kLeftColumn; c <= kRightColumn; ++c) {
    const size_t i = static_cast<size_t>(c);
    if (first[i] == 0) continue;
    int64_t next_first = after;
    for (int n = c + 1; n <= kRightColumn; ++n) {
      if (first[static_cast<size_t>(n)] != 0) {
        next_first = first[static_cast<size_t>(n)];
        break;
      }
    }
    const int64_t joined_from = prev_last;
    prev_last = last[i];
    if (c == kLeftColumn || c == kRightColumn || std::abs(c - marker) <= 0) continue;
    const int top = row(hi[i]), bottom = row(lo[i]);
    for (int y = top; y <= bottom; ++y) {
      ASSERT_EQ(d.canvas().at(c, y), kTrace) << "column " << c << " row " << y;
    }
    int reach_top = top, reach_bottom = bottom;
    for (const int64_t k : {joined_from, next_first}) {
      if (k == 0) continue;
      reach_top = std::min(reach_top, row(syn[static_cast<size_t>(k)]));
      reach_bottom = std::max(reach_bottom, row(syn[static_cast<size_t>(k)]));
    }
    for (int y = kTopRow + 2; y <= baseline; ++y) {
      if (y >= reach_top && y <= reach_bottom) continue;
      ASSERT_NE(d.canvas().at(c, y), kTrace) << "column " << c << " row " << y;
    }
    ++checked;
  }
  EXPECT_GT(checked, 20);
}

struct Screen {
  std::unique_ptr<Backend> backend;
  std::unique_ptr<Display> display;
  std::unique_ptr<BroadbandScreen> screen;
  explicit Screen(ProgramState& ps) {
    std::string err;
    backend = make_headless_backend("", ".", &err);
    display = std::make_unique<Display>(*backend, WindowConfig{});
    screen = std::make_unique<BroadbandScreen>(ps, *display);
  }
};

// Two million points: the whole span (some 2500 points a column), a zoom with a few
// points a column, and one with fewer points than columns, where the trace is the line
// through the points.
TEST(BroadbandTrace, ColumnsHoldTheExtremesOfTheirPoints) {
  auto ps = std::make_unique<ProgramState>();
  const int64_t n = MAXSYN;
  set_synthesis(*ps, survey(n), 8000.0, 0.001);
  Screen s(*ps);
  const MarkedWindow& v = ps->broadband.view;
  EXPECT_EQ(v.XLEFT, 8000.0);
  EXPECT_EQ(v.XRIGHT, 8000.0 + (n - 1) * 0.001);
  {
    SCOPED_TRACE("whole span");
    s.screen->full_redraw();
    check_trace(*s.display, *ps, *s.screen);
  }
  for (const double width : {3.1, 0.35}) {
    SCOPED_TRACE(width);
    ps->broadband.view.XLEFT = 8500.0123;
    ps->broadband.view.XRIGHT = 8500.0123 + width;
    ps->broadband.view.XMARK = 8500.0123 + 0.3 * width;
    s.screen->full_redraw();
    check_trace(*s.display, *ps, *s.screen);
  }
}

// The window stays on the data: Q past both ends stops at the first and last points; A
// and S stop there too; E stops before the window is narrower than four point spacings.
TEST(BroadbandTrace, WindowKeysKeepToTheSyntheticSpectrum) {
  auto ps = std::make_unique<ProgramState>();
  set_synthesis(*ps, survey(5000), 9000.0, 0.01);
  Screen s(*ps);
  s.screen->full_redraw();
  MarkedWindow& v = ps->broadband.view;
  v.XLEFT = 9010;
  v.XRIGHT = 9012;
  v.XMARK = 9011;
  for (int i = 0; i < 10; ++i) s.screen->key('A');
  EXPECT_EQ(v.XLEFT, 9000.0);
  EXPECT_NEAR(v.XRIGHT, 9002.0, 1e-9);
  for (int i = 0; i < 50; ++i) s.screen->key('S');
  EXPECT_NEAR(v.XRIGHT, 9000.0 + 4999 * 0.01, 1e-9);
  EXPECT_NEAR(v.XRIGHT - v.XLEFT, 2.0, 1e-9);
  for (int i = 0; i < 30; ++i) s.screen->key('E');
  EXPECT_GE(v.XRIGHT - v.XLEFT, 0.04 - 1e-9);
  EXPECT_LT(v.XRIGHT - v.XLEFT, 0.2);
  for (int i = 0; i < 20; ++i) s.screen->key('Q');
  EXPECT_EQ(v.XLEFT, 9000.0);
  EXPECT_NEAR(v.XRIGHT, 9000.0 + 4999 * 0.01, 1e-9);
  EXPECT_GE(v.XMARK, v.XLEFT);
  EXPECT_LE(v.XMARK, v.XRIGHT);
}

// Runs the screen on ps with `keys` (pointer names included) until they run out.
void run_screen(ProgramState& ps, const std::string& keys) {
  std::string err;
  auto backend = make_headless_backend(keys, ".", &err);
  ASSERT_TRUE(backend) << err;
  Display d(*backend, WindowConfig{});
  EXPECT_THROW(broadband_screen(ps, d), ProgramEnd);
}

std::string at(int x, int y = 300) {
  return " " + std::to_string(x) + " " + std::to_string(y) + ">";
}

// The mouse as on the FFT screen: a click puts the marker on the frequency of its pixel
// column, the wheel zooms keeping the frequency under the pointer, Shift + wheel scales
// the vertical range, a drag shifts the window by the pixels dragged, a double click
// measures (as O), a right click takes the marker as a line (as 9).
TEST(BroadbandMouse, ClickWheelDragAsOnTheFftScreen) {
  auto ps = std::make_unique<ProgramState>();
  set_synthesis(*ps, survey(5000), 9000.0, 0.01);
  MarkedWindow& v = ps->broadband.view;
  v.XLEFT = 9010;
  v.XRIGHT = 9020;
  run_screen(*ps, "<click" + at(400));
  EXPECT_NEAR(v.XMARK, frequency_at(400, 9010, 9020), 1e-9);

  const double under = frequency_at(200, v.XLEFT, v.XRIGHT);
  run_screen(*ps, "<wheel 1" + at(200));
  EXPECT_NEAR(v.XRIGHT - v.XLEFT, 8.0, 1e-9);
  const double pixel = (v.XRIGHT - v.XLEFT) / (kRightColumn - kLeftColumn);
  EXPECT_NEAR(frequency_at(200, v.XLEFT, v.XRIGHT), under, pixel);

  const float vmax = ps->broadband.VMAX;
  run_screen(*ps, "<swheel 1" + at(200));
  EXPECT_FLOAT_EQ(ps->broadband.VMAX, 0.8f * vmax);  // the window's own scale, then 0.8

  const double left = v.XLEFT, mark = v.XMARK;
  run_screen(*ps, "<drag 400 300 300 300>");
  EXPECT_NEAR(v.XLEFT, left + 100 * pixel, 1e-9);
  EXPECT_EQ(v.XMARK, mark);

  run_screen(*ps, "<dclick" + at(500) + "<rclick" + at(600));
  EXPECT_EQ(ps->broadband.peak.lines, 2);
  EXPECT_NEAR(ps->broadband.peak.last.fabs - 30, frequency_at(600, v.XLEFT, v.XRIGHT), 1e-9);
  // The double click measured a peak near its pixel (9 keeps the heights in place).
  EXPECT_GT(ps->broadband.peak.last.height, 0.0f);
  EXPECT_FALSE(ps->broadband.peak.prev.unusable);
  EXPECT_NEAR(ps->broadband.peak.prev.fabs - 30, frequency_at(500, v.XLEFT, v.XRIGHT), 0.5);
}

// ---- the whole program's way: a synthesis, then the screen ----

// A Doppler doublet (components 9000.68 and 9000.92 MHz) seen by six scans 0.5 MHz apart.
constexpr char kDoublet[] =
    "points 2048\naverages 100\nnoise 10 5\nline 9000.8 8000 240 12\n"
    "series s#.spk 9000 0.5 6\n";

struct ProgramRun {
  std::unique_ptr<ProgramState> ps;
  int status = -1;
};

// Runs the Summary screen of `dir` on `keys`; snapshots and the line list go into dir.
ProgramRun summary(const std::string& dir, const std::string& keys) {
  ProgramRun r;
  r.ps = testing::read_state(dir);
  r.ps->line_list_path = dir + "/torve_lines.txt";
  std::string err;
  auto backend = make_headless_backend(keys, dir, &err);
  EXPECT_TRUE(backend) << err;
  if (!backend) return r;
  Display d(*backend, WindowConfig{});
  try {
    SUMMAR(*r.ps, d, 1, dir);
  } catch (const ProgramEnd& e) {
    r.status = e.status;
  }
  return r;
}

struct ModelPeak {
  double f = 0, err = 0, height = 0;
};

// The bisector fit of the line nearest f0 on points y[1..n] at f = sf0 + (k - 1) df,
// worked out in double precision: climb to the top, cut the line at 20 heights down to
// half its height, interpolate both flanks linearly, fit the midpoints' frequency as a
// straight line of the height and take it at the top.
template <class Vec>
ModelPeak model_fit(const Vec& y, int64_t n, double sf0, double df, double f0) {
  int64_t i = static_cast<int64_t>(std::trunc((f0 - sf0) / df + 1.0));
  for (;;) {
    if (y[static_cast<size_t>(i + 1)] > y[static_cast<size_t>(i)]) {
      ++i;
    } else if (y[static_cast<size_t>(i - 1)] > y[static_cast<size_t>(i)]) {
      --i;
    } else {
      break;
    }
  }
  const double h = y[static_cast<size_t>(i)];
  auto at = [&](double u) { return sf0 + (u - 1.0) * df; };
  std::vector<double> xs, ys;
  for (int r = 1; r <= 20; ++r) {
    const double lev = h - r * h * 0.5 / 20.0;
    int64_t k = i;
    while (k < n && y[static_cast<size_t>(k)] > lev) ++k;
    const double yk = y[static_cast<size_t>(k)], yk1 = y[static_cast<size_t>(k - 1)];
    const double right = at(static_cast<double>(k - 1) + (lev - yk1) / (yk - yk1));
    int64_t m = i;
    while (m > 1 && y[static_cast<size_t>(m)] > lev) --m;
    const double ym = y[static_cast<size_t>(m)], ym1 = y[static_cast<size_t>(m + 1)];
    const double left = at(static_cast<double>(m) + (lev - ym) / (ym1 - ym));
    xs.push_back((left + right) / 2);
    ys.push_back(lev);
  }
  double mx = 0, my = 0;
  for (size_t j = 0; j < xs.size(); ++j) {
    mx += xs[j] / 20;
    my += ys[j] / 20;
  }
  double sxy = 0, syy = 0, sxx = 0;
  for (size_t j = 0; j < xs.size(); ++j) {
    sxy += (xs[j] - mx) * (ys[j] - my);
    syy += (ys[j] - my) * (ys[j] - my);
    sxx += (xs[j] - mx) * (xs[j] - mx);
  }
  const double b = sxy / syy;
  ModelPeak p;
  p.f = mx + b * (h - my);
  // The intercept's standard error at the top.
  const double s2 = (sxx / syy - b * b) / 18;
  p.err = std::sqrt(s2 * (syy + 20 * (h - my) * (h - my)) / 20);
  p.height = h;
  return p;
}

std::string snap_row(const std::string& dir, const std::string& snap, int r) {
  return testing::lines_of(testing::slurp(dir + "/" + snap + ".txt"))[static_cast<size_t>(r - 1)];
}

// O on each component of a synthesised doublet and = : the frequencies of the fit written
// here on the same synthetic points, to a small fraction of a hertz.
TEST(BroadbandMeasure, DoubletAgreesWithADoublePrecisionBisectorFit) {
  TempDir dir;
  testing::run_description(dir.path(), kDoublet);
  // A 1 kHz grid; V on the completion screen; the marker starts on the strongest point.
  const std::string start = "U1<ENTER>0.001<ENTER>9<ENTER>V";
  ProgramRun first = summary(dir.path(), start);
  ASSERT_EQ(first.status, 3);
  const BroadbandState& b = first.ps->broadband;
  ASSERT_TRUE(b.made);
  const auto& syn = first.ps->synth.SYN;
  const double L = b.view.XLEFT, R = b.view.XRIGHT;
  const double m1 = b.view.XMARK;
  // The other component, clicked at its pixel column.
  const double other = m1 < 9000.8 ? 9000.92 : 9000.68;
  const int px = pixel_of(other, L, R, kLeftColumn, kRightColumn);
  const double m2 = frequency_at(px, L, R);

  ProgramRun r = summary(dir.path(), start + "O<snap one><click " + std::to_string(px) +
                                         " 300>O<snap two>=<snap mean>");
  ASSERT_EQ(r.status, 3);
  const ModelPeak p1 = model_fit(syn, b.NSYN, b.SF0, b.SDF, m1);
  const ModelPeak p2 = model_fit(syn, b.NSYN, b.SF0, b.SDF, m2);
  EXPECT_NEAR(std::fabs(p1.f - p2.f), 0.24, 0.01);  // the two components
  const PeakState& h = r.ps->broadband.peak;
  EXPECT_NEAR(h.prev.fabs - 30.0, p1.f, 1e-9);
  EXPECT_NEAR(h.last.fabs - 30.0, p2.f, 1e-9);
  EXPECT_NEAR(h.last.height, p2.height, 1e-6 * p2.height);
  // The rows print the same numbers: frequency, error in Hz, FWHH.
  EXPECT_NE(snap_row(dir.path(), "one", 1).find("f=" + fmt::F(p1.f, 10, 4)), std::string::npos)
      << snap_row(dir.path(), "one", 1);
  EXPECT_NE(snap_row(dir.path(), "two", 1)
                .find("f=" + fmt::F(p2.f, 10, 4) + "  (Er.fit=" + fmt::F(p2.err * 1e6, 6, 1) + ")"),
            std::string::npos)
      << snap_row(dir.path(), "two", 1);
  EXPECT_NE(snap_row(dir.path(), "two", 2).find("FWHH:"), std::string::npos);
  const std::string mean = snap_row(dir.path(), "mean", 1);
  EXPECT_NE(mean.find("<-mean->"), std::string::npos) << mean;
  EXPECT_NE(mean.find("f=" + fmt::F((p1.f + p2.f) / 2, 10, 4)), std::string::npos) << mean;
  EXPECT_NE(mean.find("splitting" + fmt::F(std::fabs(p1.f - p2.f), 7, 4)), std::string::npos)
      << mean;

  // Three lines in the list, of the synthetic spectrum's file, without IF and pump.
  std::vector<std::vector<std::string>> rows;
  for (const std::string& l : testing::lines_of(testing::slurp(dir.file("torve_lines.txt")))) {
    if (!l.empty() && l[0] != '!') rows.push_back(testing::fields_of(l));
  }
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][0], "peak");
  EXPECT_NEAR(std::stod(rows[0][1]), p1.f, 0.00005 + 1e-9);
  EXPECT_EQ(rows[0][2], "nan");
  EXPECT_NEAR(std::stod(rows[1][3]), p2.err * 1e6, 0.05 + 1e-6);
  EXPECT_EQ(rows[2][0], "mean");
  EXPECT_NEAR(std::stod(rows[2][1]), (p1.f + p2.f) / 2, 0.00005 + 1e-9);
  EXPECT_NEAR(std::stod(rows[2][8]), std::fabs(p1.f - p2.f), 0.00005 + 1e-9);
  for (const auto& f : rows) {
    EXPECT_EQ(f[9], "nan");
    EXPECT_EQ(f.back(), "syntspec_torve.out");
  }
}

// G opens the scan whose pump frequency lies nearest the marker on the FFT screen, the
// window centred on the marker's frequency; ENTER comes back to the Broadband screen.
TEST(BroadbandScan, GOpensTheScanNearestTheMarker) {
  TempDir dir;
  testing::run_description(dir.path(), kDoublet);
  for (const double target : {9000.26, 9001.3, 9002.49}) {
    SCOPED_TRACE(target);
    ProgramRun probe = summary(dir.path(), "V");
    const MarkedWindow& v = probe.ps->broadband.view;
    const int px = pixel_of(target, v.XLEFT, v.XRIGHT, kLeftColumn, kRightColumn);
    const double f = frequency_at(px, v.XLEFT, v.XRIGHT);
    ProgramRun r =
        summary(dir.path(), "V<click " + std::to_string(px) + " 300>G<snap fft><ENTER><snap back>");
    ASSERT_EQ(r.status, 3);
    const SpectrumStore& st = r.ps->store;
    int nearest = 1;
    for (int p = 1; p <= st.NSPEC; ++p) {
      if (std::fabs(st.FPUMP[p] - f) < std::fabs(st.FPUMP[nearest] - f)) nearest = p;
    }
    EXPECT_NE(snap_row(dir.path(), "fft", 30).find(st.FILNAM[nearest]), std::string::npos)
        << snap_row(dir.path(), "fft", 30);
    const FftView& fv = r.ps->fftview;
    EXPECT_NEAR(fv.XMARK, (f - st.FPUMP[nearest]) * 1000 + 30000, 1e-6);
    EXPECT_NEAR((fv.XLEFT + fv.XRIGHT) / 2, fv.XMARK, 1e-6);
    EXPECT_NE(snap_row(dir.path(), "fft", 1).find("f=" + fmt::F(f, 10, 4) + " MHz"),
              std::string::npos);
    EXPECT_NE(snap_row(dir.path(), "back", 1).find("marker   --> f=" + fmt::F(f, 10, 4)),
              std::string::npos);
  }
}

// > and < visit the catalogued lines within the synthetic spectrum in frequency order,
// moving the window to a line outside it; past the last one a message says there is none.
TEST(BroadbandCatalogue, NextAndPreviousVisitTheCataloguedLines) {
  auto ps = std::make_unique<ProgramState>();
  set_synthesis(*ps, survey(20000), 9000.0, 0.001);  // 9000 .. 9019.999 MHz
  ps->store.NSPEC = 1;
  ps->store.FILNAM[1] = "scan.spk";
  LineCatalogue& cat = ps->catalogue.last;
  cat.searched = true;
  for (const double f : {8999.5, 9001.25, 9004.5, 9012.75, 9030.0}) {
    CatalogueLine l;
    l.best.position = 1;
    l.best.freq = f;
    l.best.split = std::nan("");
    l.sightings = 1;
    cat.lines.push_back(l);
  }
  std::string err;
  TempDir dir;
  auto backend = make_headless_backend(
      "F-2<ENTER>F9003<ENTER>,<snap w>><snap a>><snap b>><snap c>><snap d><lt><snap e>"
      "<lt><lt><lt><snap f>",
      dir.path(), &err);
  ASSERT_TRUE(backend) << err;
  Display d(*backend, WindowConfig{});
  try {
    broadband_screen(*ps, d);
  } catch (const ProgramEnd&) {
  }
  auto row = [&](const std::string& s, int r) { return snap_row(dir.path(), s, r); };
  // The window 9002 .. 9004 MHz, the marker at its centre.
  EXPECT_NE(row("w", 1).find("f= 9003.0000"), std::string::npos) << row("w", 1);
  EXPECT_NE(row("a", 1).find("f= 9004.5000"), std::string::npos) << row("a", 1);
  EXPECT_NE(row("a", 2).find("catalogue 3/5:  9004.5000 MHz"), std::string::npos) << row("a", 2);
  EXPECT_NE(row("b", 1).find("f= 9012.7500"), std::string::npos);
  // The window followed, its width kept.
  EXPECT_NEAR(ps->broadband.view.XRIGHT - ps->broadband.view.XLEFT, 2.0, 1e-9);
  // 9030 lies beyond the synthetic spectrum: no further line.
  EXPECT_NE(row("c", 2).find("no catalogued line above the marker"), std::string::npos);
  EXPECT_NE(row("c", 1).find("f= 9012.7500"), std::string::npos);
  EXPECT_NE(row("e", 1).find("f= 9004.5000"), std::string::npos);
  // Below 9001.25 lies only 8999.5, before the synthetic spectrum's first point.
  EXPECT_NE(row("f", 1).find("f= 9001.2500"), std::string::npos);
  EXPECT_NE(row("f", 2).find("no catalogued line below the marker"), std::string::npos);
}

}  // namespace
}  // namespace torve
