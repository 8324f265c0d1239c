#include "display/canvas.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace torve {
namespace {

using Pixels = std::vector<uint8_t>;

void fill_random(Canvas& c, std::mt19937& rng) {
  std::uniform_int_distribution<int> col(0, 15);
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) c.fill_rect(x, y, x, y, col(rng));
}

// The absolute pixels set to colour 15 by a drawing call on an all-zero canvas.
std::set<std::pair<int, int>> lit(const Canvas& c) {
  std::set<std::pair<int, int>> s;
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x)
      if (c.at(x, y) != 0) s.insert({x, y});
  return s;
}

TEST(Canvas, PaletteIsTheStandardSixteenColours) {
  // Each entry: intensity bit 8 adds 0x55 to every channel, the low bits choose
  // blue, green and red at 0xAA; colour 6 is brown (green halved).
  for (int i = 0; i < 16; ++i) {
    uint32_t lo = (i & 8) ? 0x55 : 0;
    uint32_t r = ((i & 4) ? 0xAA : 0) + lo, g = ((i & 2) ? 0xAA : 0) + lo,
             b = ((i & 1) ? 0xAA : 0) + lo;
    if (i == 6) g = 0x55;
    EXPECT_EQ(kPalette[i], (r << 16) | (g << 8) | b) << i;
  }
}

TEST(Canvas, SettersReturnPreviousValues) {
  Canvas c(10, 10);
  EXPECT_EQ(c.graphics_colour(3), 15);
  EXPECT_EQ(c.graphics_colour(5), 3);
  EXPECT_EQ(c.write_mode(4), 3);
  EXPECT_EQ(c.write_mode(3), 4);
  EXPECT_EQ(c.write_mode(7), 3);  // not a mode: ignored
  EXPECT_EQ(c.current_write_mode(), 3);
  EXPECT_EQ(c.line_style(0x3333), 0xFFFF);
  EXPECT_EQ(c.line_style(0xFFFF), 0x3333);
}

// A line has max(|dx|,|dy|)+1 pixels, both end points, one per step along the major axis,
// each within half a pixel of the ideal line.
TEST(Canvas, LinePixelsFollowTheIdealLine) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> co(0, 79);
  for (int k = 0; k < 300; ++k) {
    Canvas c(80, 80);
    c.clear_all(0);
    int x0 = co(rng), y0 = co(rng), x1 = co(rng), y1 = co(rng);
    c.move_to(x0, y0);
    c.line_to(x1, y1);
    auto s = lit(c);
    int dx = x1 - x0, dy = y1 - y0;
    int n = std::max(std::abs(dx), std::abs(dy));
    ASSERT_EQ(static_cast<int>(s.size()), n + 1) << x0 << "," << y0 << " " << x1 << "," << y1;
    EXPECT_TRUE(s.count({x0, y0}));
    EXPECT_TRUE(s.count({x1, y1}));
    for (auto [x, y] : s) {
      if (std::abs(dx) >= std::abs(dy)) {
        double ideal = y0 + static_cast<double>(dy) * (x - x0) / dx;
        EXPECT_LE(std::fabs(y - ideal), 0.5 + 1e-9);
      } else {
        double ideal = x0 + static_cast<double>(dx) * (y - y0) / dy;
        EXPECT_LE(std::fabs(x - ideal), 0.5 + 1e-9);
      }
    }
    EXPECT_EQ(c.pos_x(), x1);
    EXPECT_EQ(c.pos_y(), y1);
  }
}

// Drawing in exclusive-or mode twice restores every pixel; on an empty canvas one
// exclusive-or drawing equals a draw-over drawing, so no pixel is changed twice in one call.
TEST(Canvas, ExclusiveOrLinesAndEllipsesRestoreThePicture) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> co(-40, 140), col(1, 15), pick(0, 3);
  std::uniform_real_distribution<double> wco(-3.0, 13.0);
  const uint16_t styles[] = {0xFFFF, 0x3333, 0x1F1F, 0x8001};
  for (int k = 0; k < 400; ++k) {
    const int kind = k % 4;  // 0 pixel line, 1 window line, 2 ellipse, 3 far window line
    int a = co(rng), b = co(rng), cc = co(rng), d = co(rng);
    double wa = wco(rng), wb = wco(rng), wc = wco(rng), wd = wco(rng);
    if (kind == 3) {
      wa *= 1e11;
      wd *= -1e13;
    }
    const int colour = col(rng);
    const uint16_t style = styles[pick(rng)];
    auto draw = [&](Canvas& c, int mode) {
      c.viewport(10, 5, 89, 94);
      c.window(true, 0, 0, 10, 10);
      c.graphics_colour(colour);
      c.line_style(style);
      c.write_mode(mode);
      if (kind == 0) {
        c.move_to(a, b);
        c.line_to(cc, d);
      } else if (kind == 2) {
        c.ellipse_w(wa, wb, wc, wd);
      } else {
        c.move_to_w(wa, wb);
        c.line_to_w(wc, wd);
      }
    };
    Canvas pic(100, 100);
    fill_random(pic, rng);
    const Pixels before = pic.pixels();
    draw(pic, 4);
    draw(pic, 4);
    ASSERT_EQ(pic.pixels(), before) << "case " << k;

    Canvas x(100, 100), o(100, 100);
    draw(x, 4);
    draw(o, 3);
    ASSERT_EQ(x.pixels(), o.pixels()) << "case " << k;
  }
}

TEST(Canvas, LinePatternsSetExactlyTheMaskedPixels) {
  const uint16_t masks[] = {0x3333, 0x1F1F, 0xFFFF, 0x8000, 0x0001};
  for (uint16_t mask : masks) {
    for (bool diagonal : {false, true}) {
      Canvas c(60, 60);
      c.clear_all(7);
      c.line_style(mask);
      c.graphics_colour(1);
      c.move_to(2, diagonal ? 2 : 30);
      c.line_to(52, diagonal ? 52 : 30);
      for (int t = 0; t <= 50; ++t) {
        const int x = 2 + t, y = diagonal ? 2 + t : 30;
        const bool on = (mask & (0x8000 >> (t % 16))) != 0;
        EXPECT_EQ(c.at(x, y), on ? 1 : 7) << std::hex << mask << std::dec << " t=" << t;
      }
      int other = 0;
      for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) {
          const bool on_line =
              diagonal ? (x == y && x >= 2 && x <= 52) : (y == 30 && x >= 2 && x <= 52);
          if (!on_line && c.at(x, y) != 7) ++other;
        }
      EXPECT_EQ(other, 0);
    }
  }
}

TEST(Canvas, PixelCoordinatesAreRelativeToTheViewportAndClipped) {
  Canvas c(100, 80);
  c.clear_all(7);
  c.viewport(10, 20, 50, 60);
  c.graphics_colour(4);
  c.move_to(0, 0);
  c.line_to(5, 0);
  for (int x = 10; x <= 15; ++x) EXPECT_EQ(c.at(x, 20), 4);
  EXPECT_EQ(c.at(9, 20), 7);
  EXPECT_EQ(c.at(16, 20), 7);
  EXPECT_EQ(c.pos_x(), 15);
  EXPECT_EQ(c.pos_y(), 20);

  // A line leaving the viewport stops at its edge; nothing outside changes.
  c.move_to(-30, 10);
  c.line_to(200, 10);
  c.move_to(20, -1000);
  c.line_to(20, 1000);
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 100; ++x) {
      const bool inside = x >= 10 && x <= 50 && y >= 20 && y <= 60;
      if (!inside) {
        ASSERT_EQ(c.at(x, y), 7) << x << "," << y;
      }
    }
  for (int x = 10; x <= 50; ++x) EXPECT_EQ(c.at(x, 30), 4);
  for (int y = 20; y <= 60; ++y) EXPECT_EQ(c.at(30, y), 4);

  // Clearing the viewport touches only the viewport.
  c.clear_viewport(2);
  EXPECT_EQ(c.at(10, 20), 2);
  EXPECT_EQ(c.at(50, 60), 2);
  EXPECT_EQ(c.at(9, 20), 7);
  EXPECT_EQ(c.at(51, 60), 7);
}

TEST(Canvas, WindowCoordinatesGrowUpwardAndRoundToNearest) {
  Canvas c(320, 200);
  c.viewport(100, 50, 299, 149);
  c.window(true, -2.0, 10.0, 8.0, 60.0);
  struct Case {
    double wx, wy;
  };
  const Case cases[] = {{-2, 10}, {8, 60}, {3, 35}, {0.01, 10.2}, {7.99, 59.9}, {1.2345, 47.5}};
  for (auto k : cases) {
    // x: left column 100 at -2, right column 299 at 8; y: bottom row 149 at 10, top 50 at 60.
    const double fx = 100 + (k.wx + 2.0) / 10.0 * 199.0;
    const double fy = 149 - (k.wy - 10.0) / 50.0 * 99.0;
    EXPECT_EQ(c.wx_to_px(k.wx), static_cast<int>(std::floor(fx + 0.5))) << k.wx;
    EXPECT_EQ(c.wy_to_py(k.wy), static_cast<int>(std::floor(fy + 0.5))) << k.wy;
  }
  c.clear_all(7);
  c.graphics_colour(14);
  c.move_to_w(-2, 10);
  c.line_to_w(-2, 10);
  EXPECT_EQ(c.at(100, 149), 14);  // the window's (x1, y1) is the bottom left pixel
  c.move_to_w(8, 60);
  c.line_to_w(8, 60);
  EXPECT_EQ(c.at(299, 50), 14);
}

TEST(Canvas, WindowLinesAreClippedToTheViewport) {
  struct Case {
    double x0, y0, x1, y1;
  };
  const Case cases[] = {
      {-5, 0.5, 15, 0.5},          // across, both ends outside
      {-1e12, -1e12, 1e12, 1e12},  // huge end points
      {0.5, -1e300, 0.5, 1e300},   // beyond any integer
      {-1e9, 0.25, 0.5, 0.25},     // one end inside
      {20, 20, 30, 30},            // entirely outside
  };
  for (const auto& k : cases) {
    Canvas c(120, 90);
    c.clear_all(7);
    c.viewport(20, 10, 99, 69);
    c.window(true, 0, 0, 1, 1);
    c.graphics_colour(12);
    c.move_to_w(k.x0, k.y0);
    c.line_to_w(k.x1, k.y1);
    int inside = 0;
    for (int y = 0; y < 90; ++y)
      for (int x = 0; x < 120; ++x) {
        const bool in = x >= 20 && x <= 99 && y >= 10 && y <= 69;
        if (!in) {
          ASSERT_EQ(c.at(x, y), 7) << x << "," << y;
        }
        if (in && c.at(x, y) == 12) ++inside;
      }
    if (k.x0 == 20) {
      EXPECT_EQ(inside, 0);
    } else {
      EXPECT_GT(inside, 20) << k.x0;
    }
  }
  // The horizontal line at y = 0.5 spans the whole viewport width on its middle row.
  Canvas c(120, 90);
  c.clear_all(7);
  c.viewport(20, 10, 99, 69);
  c.window(true, 0, 0, 1, 1);
  c.graphics_colour(12);
  c.move_to_w(-1e15, 0.5);
  c.line_to_w(1e15, 0.5);
  const int row = static_cast<int>(std::floor(69 - 0.5 * 59 + 0.5));
  for (int x = 20; x <= 99; ++x) EXPECT_EQ(c.at(x, row), 12) << x;
}

TEST(Canvas, EllipseIsInscribedInItsRectangleAndSymmetric) {
  struct Case {
    int x1, y1, x2, y2;
  };
  const Case cases[] = {{10, 10, 50, 30}, {10, 10, 51, 31}, {20, 5, 20, 40},
                        {5, 20, 60, 20},  {30, 30, 30, 30}, {0, 0, 79, 59}};
  for (const auto& k : cases) {
    Canvas c(80, 60);
    c.clear_all(0);
    c.window(false, 0, 0, 79, 59);  // window units are pixels, y downward
    c.ellipse_w(k.x1, k.y1, k.x2, k.y2);
    auto s = lit(c);
    ASSERT_FALSE(s.empty());
    int minx = 1000, maxx = -1, miny = 1000, maxy = -1;
    for (auto [x, y] : s) {
      minx = std::min(minx, x);
      maxx = std::max(maxx, x);
      miny = std::min(miny, y);
      maxy = std::max(maxy, y);
      // mirrored pixels are there too
      EXPECT_TRUE(s.count({k.x1 + k.x2 - x, y}));
      EXPECT_TRUE(s.count({x, k.y1 + k.y2 - y}));
      // near the ideal ellipse: normalised radius close to 1
      const double a = (k.x2 - k.x1) / 2.0, b = (k.y2 - k.y1) / 2.0;
      const double cx = (k.x1 + k.x2) / 2.0, cy = (k.y1 + k.y2) / 2.0;
      if (a >= 4 && b >= 4) {
        const double r = std::hypot((x - cx) / a, (y - cy) / b);
        EXPECT_NEAR(r, 1.0, 1.5 / std::min(a, b)) << x << "," << y;
      }
    }
    EXPECT_EQ(minx, k.x1);
    EXPECT_EQ(maxx, k.x2);
    EXPECT_EQ(miny, k.y1);
    EXPECT_EQ(maxy, k.y2);
  }
}

TEST(Canvas, FloodFillsTheTitleBandBetweenTwoLines) {
  Canvas c(800, 200);
  c.clear_all(7);
  c.graphics_colour(15);
  c.move_to(0, 120);
  c.line_to(799, 120);
  c.move_to(0, 0);
  c.line_to(799, 0);
  c.graphics_colour(8);
  c.flood_fill(1, 1, 15);
  for (int x = 0; x < 800; ++x) {
    ASSERT_EQ(c.at(x, 0), 15) << x;
    for (int y = 1; y <= 119; ++y) ASSERT_EQ(c.at(x, y), 8) << x << "," << y;
    ASSERT_EQ(c.at(x, 120), 15) << x;
    ASSERT_EQ(c.at(x, 121), 7) << x;
    ASSERT_EQ(c.at(x, 199), 7) << x;
  }
}

TEST(Canvas, FloodFillDoesNotLeakThroughAClosedOutline) {
  // A diamond of diagonal lines (8-connected outline) and an ellipse.
  for (int shape = 0; shape < 2; ++shape) {
    Canvas c(100, 100);
    c.clear_all(7);
    c.graphics_colour(15);
    if (shape == 0) {
      c.move_to(50, 10);
      c.line_to(90, 50);
      c.line_to(50, 90);
      c.line_to(10, 50);
      c.line_to(50, 10);
    } else {
      c.window(false, 0, 0, 99, 99);
      c.ellipse_w(15, 25, 85, 75);
    }
    const Pixels outline = c.pixels();
    c.graphics_colour(8);
    c.flood_fill(50, 50, 15);
    int filled = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x) {
        const uint8_t was = outline[static_cast<size_t>(y) * 100 + x];
        if (was == 15) {
          ASSERT_EQ(c.at(x, y), 15);
        } else if (c.at(x, y) == 8) {
          ++filled;
        } else {
          ASSERT_EQ(c.at(x, y), 7);
        }
      }
    EXPECT_EQ(c.at(0, 0), 7);
    EXPECT_EQ(c.at(99, 99), 7);
    EXPECT_EQ(c.at(50, 50), 8);
    EXPECT_GT(filled, 1000);
    // The outside is one region: filling it from a corner reaches every other pixel.
    c.graphics_colour(2);
    c.flood_fill(0, 0, 15);
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x) ASSERT_NE(c.at(x, y), 7) << x << "," << y;
  }
}

TEST(Canvas, FloodFillStopsAtTheViewportAndStartsOnlyOffTheBorder) {
  Canvas c(60, 60);
  c.clear_all(7);
  c.viewport(10, 10, 29, 39);
  c.graphics_colour(3);
  c.flood_fill(5, 5, 15);  // relative to the viewport: absolute (15, 15)
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 60; ++x) {
      const bool in = x >= 10 && x <= 29 && y >= 10 && y <= 39;
      ASSERT_EQ(c.at(x, y), in ? 3 : 7) << x << "," << y;
    }
  // Starting on a border pixel or outside the viewport changes nothing.
  c.fill_rect(12, 12, 12, 12, 15);
  const Pixels before = c.pixels();
  c.graphics_colour(5);
  c.flood_fill(2, 2, 15);
  c.flood_fill(-1, 0, 15);
  c.flood_fill(100, 0, 15);
  EXPECT_EQ(c.pixels(), before);
}

TEST(Canvas, ViewportOutsideTheAreaDrawsNothing) {
  Canvas c(40, 30);
  c.clear_all(7);
  c.viewport(100, 5, 120, 20);
  c.graphics_colour(2);
  c.clear_viewport(3);
  c.move_to(0, 0);
  c.line_to(-90, 10);
  c.flood_fill(-80, 2, 15);
  c.window(true, 0, 0, 1, 1);
  c.ellipse_w(-10, -10, 10, 10);
  for (uint8_t p : c.pixels()) ASSERT_EQ(p, 7);
}

TEST(Canvas, PlotAndFillRectClip) {
  Canvas c(20, 10);
  c.clear_all(0);
  c.fill_rect(15, 8, 40, -5, 9);  // corners in any order, clipped to the area
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) EXPECT_EQ(c.at(x, y), (x >= 15 && y <= 8) ? 9 : 0);
  c.viewport(0, 0, 4, 4);
  c.plot(3, 3, 6);
  c.plot(5, 5, 6);  // outside the viewport
  c.plot(-1, 0, 6);
  EXPECT_EQ(c.at(3, 3), 6);
  EXPECT_EQ(c.at(5, 5), 0);
  c.write_mode(4);
  c.plot(3, 3, 5);
  EXPECT_EQ(c.at(3, 3), 6 ^ 5);
}

}  // namespace
}  // namespace torve
