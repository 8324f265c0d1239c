// The frequency scale: tick spacing, long ticks with labels, label placement.
#include <gtest/gtest.h>

#include <cmath>

#include "display/backends.hpp"
#include "display/display.hpp"
#include "screens/scale.hpp"

namespace torve {
namespace {

struct ScaleRun {
  std::unique_ptr<Backend> backend;
  std::unique_ptr<Display> d;
  PlotScale sc;
  std::string labels;
  int long_ticks = 0, short_ticks = 0;
  int first_tick_x = -1;
};

// Draws the scale under a plot whose window is FSCL..FSCR on an absolute axis (sw = 0),
// or the IF axis of pump fp (sw = 30), and counts the ticks in the band below the baseline.
ScaleRun draw_scale(double fscl, double fscr, double fp = 0, double sw = 0) {
  ScaleRun r;
  std::string err;
  r.backend = make_headless_backend("", "/tmp", &err);
  r.d = std::make_unique<Display>(*r.backend, WindowConfig{});
  Display& d = *r.d;
  const double ytop = 100.0;
  r.sc.YBOT = 0;
  r.sc.YUNIT = 0.002 * ytop;
  r.sc.YTICK = 0;
  d.WVIEWP(2, 34, 798, 506);
  d.WBKCOL(1);
  d.WCLEAR(1);
  const double x1 = sw == 0 ? fscl : (fscl + 30 - fp) * 1000;
  const double x2 = sw == 0 ? fscr : (fscr + 30 - fp) * 1000;
  d.WWINDOW(true, x1, -13 * r.sc.YUNIT, x2, ytop);
  MARSCA(d, r.sc, fscl, fscr, fp, sw);
  r.labels = d.grid()[28];
  // Rows 3 and 9 units below the baseline: every tick reaches the first, long ones both.
  const int y_short = d.canvas().wy_to_py(-3 * r.sc.YUNIT);
  const int y_long = d.canvas().wy_to_py(-9 * r.sc.YUNIT);
  for (int x = 2; x <= 798; ++x) {
    if (d.canvas().at(x, y_short) == 15) {
      if (r.first_tick_x < 0) r.first_tick_x = x;
      (d.canvas().at(x, y_long) == 15 ? r.long_ticks : r.short_ticks)++;
    }
  }
  return r;
}

TEST(Scale, TickSpacingFollowsTheWidth) {
  struct Case {
    double l, r;
    int longs, shorts;
  } cases[] = {
      {10000.05, 10010.05, 10, 90},  // ticks every 0.1 MHz, long every 1 MHz
      {10000.005, 10001.005, 10, 90},  // ticks every 0.01 MHz, long every 0.1 MHz
      {9000.5, 9200.5, 2, 18},         // 200 MHz: ticks every 10 MHz, long every 100 MHz
      {9000.5, 9149.5, 14, 135},       // 149 MHz: ticks every 1 MHz, long every 10 MHz
  };
  for (const auto& c : cases) {
    auto r = draw_scale(c.l, c.r);
    EXPECT_EQ(r.long_ticks, c.longs) << c.l;
    EXPECT_EQ(r.short_ticks, c.shorts) << c.l;
  }
}

TEST(Scale, TickAtTheLeftEdgeIsDrawnWithoutALabel) {
  auto r = draw_scale(10000.0, 10010.0);
  EXPECT_EQ(r.first_tick_x, 2);  // the viewport's first column
  // 10000.0 stands at column 0 (below 4): no label; 10001.0 at column 8 goes into
  // positions 5..12; 10002.0 would overwrite the end of it and is left out.
  EXPECT_EQ(r.labels.substr(0, 4), "    ");
  EXPECT_EQ(r.labels.substr(4, 8), " 10001.0");
  EXPECT_EQ(r.labels.find("10002.0"), std::string::npos);
  EXPECT_EQ(r.labels.substr(20, 8), " 10003.0");
}

TEST(Scale, LabelsNearTheRightEdgeAreLeftOut) {
  // 10010.0 lies at column 80: drawn as a long tick without a label.
  auto r = draw_scale(10000.0, 10010.0);
  EXPECT_EQ(r.labels.find("10010.0"), std::string::npos);
  EXPECT_NE(r.labels.find("10009.0"), std::string::npos);
}

TEST(Scale, IntermediateFrequencyAxisPutsTicksUnderTheSameFrequencies) {
  // The same absolute window on the IF axis of a pump at 10005 MHz draws the same ticks.
  auto a = draw_scale(10000.05, 10010.05);
  auto b = draw_scale(10000.05, 10010.05, 10005.0, 30);
  EXPECT_EQ(a.labels, b.labels);
  EXPECT_EQ(a.long_ticks, b.long_ticks);
  EXPECT_EQ(a.short_ticks, b.short_ticks);
  EXPECT_EQ(a.first_tick_x, b.first_tick_x);
}

// Every window ends the drawing: one without width, one a single step of a double wide
// (where a tick step below that spacing would leave the tick frequency unchanged), a
// reversed one, one that is not a number, and one so wide that it would need millions of
// ticks.
TEST(Scale, EveryWindowEnds) {
  const double nan = std::nan("");
  enum Ticks { kNone, kSome, kAny };
  struct Case {
    double l, r;
    Ticks ticks;
  } cases[] = {
      {10000.3, 10000.3, kNone},
      {10000.3, 10000.1 + 0.2, kAny},
      {500.0, std::nextafter(500.0, 1e9), kAny},
      {41000.0, std::nextafter(41000.0, 1e9), kAny},
      {10010.0, 10000.0, kNone},
      {nan, 10000.0, kNone},
      {10000.0, nan, kNone},
      {0.0, 1e12, kSome},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.l << " .. " << c.r);
    auto r = draw_scale(c.l, c.r);
    if (c.ticks != kAny) {
      EXPECT_EQ(r.long_ticks + r.short_ticks > 0, c.ticks == kSome);
    }
    // The label row is written whatever the window.
    EXPECT_EQ(r.labels.size(), 80u);
  }
}

}  // namespace
}  // namespace torve
