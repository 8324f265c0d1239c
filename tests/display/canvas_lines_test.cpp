// Lines in window coordinates, segment by segment and as polylines, against the line
// drawing the canvas had before its fast paths (support/reference_canvas.hpp): the same
// pixels for the traces the screens draw (dense spectra, interferograms, summary bars)
// and for random polylines with every drawing state, points on half pixels, far away,
// and undefined.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "display/canvas.hpp"
#include "support/reference_canvas.hpp"

namespace torve {
namespace {

struct State {
  int x1, y1, x2, y2;  // viewport
  bool invert;
  double wx1, wy1, wx2, wy2;
  int colour, mode;
  uint16_t style;
};

// Draws the points with the state on the canvas three ways, the reference first, and
// compares: line_to_w segment by segment, and polyline_w; the first point is a move.
void check(const State& s, const std::vector<double>& x, const std::vector<double>& y,
           const std::string& what) {
  constexpr int W = 800, H = 540;
  testing::ReferenceCanvas ref(W, H);
  Canvas one(W, H), poly(W, H);
  // A background that is not all one colour, so that exclusive-or shows.
  for (int i = 0; i < W * H; i += 7) {
    ref.pixels[static_cast<size_t>(i)] = static_cast<uint8_t>(i % 16);
    one.set_pixel(i % W, i / W, i % 16);
    poly.set_pixel(i % W, i / W, i % 16);
  }
  ref.viewport(s.x1, s.y1, s.x2, s.y2);
  ref.window(s.invert, s.wx1, s.wy1, s.wx2, s.wy2);
  ref.graphics_colour(s.colour);
  ref.write_mode(s.mode);
  ref.line_style(s.style);
  for (Canvas* c : {&one, &poly}) {
    c->viewport(s.x1, s.y1, s.x2, s.y2);
    c->window(s.invert, s.wx1, s.wy1, s.wx2, s.wy2);
    c->graphics_colour(s.colour);
    c->write_mode(s.mode);
    c->line_style(s.style);
  }
  ref.move_to_w(x[0], y[0]);
  one.move_to_w(x[0], y[0]);
  poly.move_to_w(x[0], y[0]);
  for (size_t i = 1; i < x.size(); ++i) {
    ref.line_to_w(x[i], y[i]);
    one.line_to_w(x[i], y[i]);
  }
  poly.polyline_w(x.data() + 1, y.data() + 1, x.size() - 1);
  // The graphics position ends where the last point puts it.
  EXPECT_EQ(poly.pos_x(), one.pos_x()) << what;
  EXPECT_EQ(poly.pos_y(), one.pos_y()) << what;
  size_t differ_one = 0, differ_poly = 0, drawn = 0;
  for (size_t i = 0; i < ref.pixels.size(); ++i) {
    const int r = ref.pixels[i];
    differ_one += one.pixels()[i] != r;
    differ_poly += poly.pixels()[i] != r;
    drawn += r == s.colour;
  }
  EXPECT_EQ(differ_one, 0u) << what << ": segment by segment";
  EXPECT_EQ(differ_poly, 0u) << what << ": as a polyline";
  EXPECT_GT(drawn, 0u) << what << ": nothing drawn, nothing compared";
}

// The screens' traces: the FFT screen's spectrum over its first window and the whole
// band (more points than pixels, clipped at the top of the plot), an interferogram cell,
// and the Summary screen's bars and traces.
TEST(CanvasLines, ScreenTracesAsBefore) {
  std::mt19937 gen(5);
  std::normal_distribution<double> noise(0, 1);
  const State plot{2, 34, 798, 506, true, 25000, -0.26, 35000, 10.0, 15, 3, 0xFFFF};
  for (int npts : {6554, 32768}) {
    std::vector<double> x(static_cast<size_t>(npts)), y(x.size());
    for (int i = 0; i < npts; ++i) {
      x[static_cast<size_t>(i)] = 25000 + i * (10000.0 / npts);
      const double line = 12.0 * std::exp(-std::pow((i - npts / 3) / (npts / 200.0), 2));
      y[static_cast<size_t>(i)] = std::max(0.0, std::min(line + std::fabs(noise(gen)), 10.0));
    }
    check(plot, x, y, "spectrum of " + std::to_string(npts) + " points");
  }
  // An interferogram cell: every second point of 4096, a decay on a drift.
  const State cells{0, 0, 800, 540, true, 0, -0.1 * 20, 3.1 * 4.1e-5, 3.3 * 20, 12, 3, 0xFFFF};
  std::vector<double> x, y;
  for (int i = 1; i <= 4096; i += 2) {
    const double t = i * 1e-8;
    x.push_back(1.05 * 4.1e-5 + t);
    y.push_back(20 +
                std::clamp(9 * std::exp(-t / 8e-6) * std::cos(2e8 * t) + noise(gen), -10., 10.));
  }
  check(cells, x, y, "interferogram cell");
  // Summary bars: vertical lines from 0, thousands of them on one pixel row of columns.
  const State summary{2, 34, 798, 506, true, 9999.0, -5.0, 10101.0, 100.0, 14, 3, 0xFFFF};
  x.clear();
  y.clear();
  for (int p = 0; p < 4000; ++p) {
    const double f = 10000.0 + 0.025 * p;
    x.insert(x.end(), {f, f});
    y.insert(y.end(), {0.0, 30 + 20 * std::sin(p * 0.01) + std::fabs(noise(gen))});
  }
  check(summary, x, y, "summary bars");
  // The dotted cursor, drawn in exclusive-or.
  const State cursor{2, 34, 798, 506, true, 9999.0, -5.0, 10101.0, 100.0, 14, 4, 0x3333};
  check(cursor, {10050.0, 10050.0, 10050.3}, {100.0, 0.0, 50.0}, "dotted cursor");
}

// Random polylines in every drawing state: viewports inside, across and outside the
// area, windows of every scale (and turned over, or without extent), patterns and
// exclusive-or; points inside, beyond the edges, far away, undefined, and placed on half
// pixels, where the rounding decides.
TEST(CanvasLines, RandomPolylinesAsBefore) {
  std::mt19937_64 gen(20240611);
  std::uniform_real_distribution<double> u(0, 1);
  auto pick = [&](auto... v) {
    const std::vector<double> vals{static_cast<double>(v)...};
    return vals[gen() % vals.size()];
  };
  int drawn = 0;
  for (int c = 0; c < 300; ++c) {
    State s;
    switch (c % 4) {
      case 0:
        s.x1 = 2, s.y1 = 34, s.x2 = 798, s.y2 = 506;
        break;
      case 1:
        s.x1 = 0, s.y1 = 0, s.x2 = 800, s.y2 = 540;
        break;
      case 2:
        s.x1 = -40, s.y1 = 300, s.x2 = 900, s.y2 = 700;
        break;
      default:
        s.x1 = static_cast<int>(u(gen) * 700), s.y1 = static_cast<int>(u(gen) * 500);
        s.x2 = s.x1 + static_cast<int>(u(gen) * 100), s.y2 = s.y1 + static_cast<int>(u(gen) * 60);
    }
    const double scale = std::pow(10.0, pick(-6, -2, 0, 1, 3, 6, 9));
    s.invert = gen() % 3 != 0;
    s.wx1 = (u(gen) - 0.5) * scale * 10;
    s.wx2 = c % 37 == 5 ? s.wx1 : s.wx1 + scale * (0.5 + u(gen));
    s.wy1 = (u(gen) - 0.5) * scale;
    s.wy2 = c % 41 == 7 ? s.wy1 : s.wy1 + scale * (0.5 + u(gen)) * (gen() % 5 == 0 ? -1 : 1);
    s.colour = 1 + static_cast<int>(gen() % 15);
    s.mode = gen() % 3 == 0 ? 4 : 3;
    s.style = static_cast<uint16_t>(pick(0xFFFF, 0xFFFF, 0x3333, 0x1F1F));
    const int n = 2 + static_cast<int>(gen() % 400);
    std::vector<double> x(static_cast<size_t>(n)), y(x.size());
    const double xs = s.wx2 - s.wx1, ys = s.wy2 - s.wy1;
    const int vw = s.x2 - s.x1, vh = s.y2 - s.y1;
    for (int i = 0; i < n; ++i) {
      double px = s.wx1 + xs * (u(gen) * 1.4 - 0.2), py = s.wy1 + ys * (u(gen) * 1.4 - 0.2);
      const unsigned kind = static_cast<unsigned>(gen() % 40);
      if (kind < 8 && vw > 0 && vh > 0) {
        // On a half pixel, or a unit in the last place beside it.
        const double hx = static_cast<int>(u(gen) * vw) + 0.5,
                     hy = static_cast<int>(u(gen) * vh) + 0.5;
        px = s.wx1 + hx * xs / vw;
        py = s.invert ? s.wy1 + (vh - hy) * ys / vh : s.wy1 + hy * ys / vh;
        if (kind & 1) px = std::nextafter(px, kind & 2 ? 1e300 : -1e300);
        if (kind & 4) py = std::nextafter(py, 1e300);
      } else if (kind == 9) {
        px = s.wx1 + xs * (gen() % 2 ? 1e12 : -1e11);
      } else if (kind == 10) {
        py = std::numeric_limits<double>::quiet_NaN();
      } else if (kind == 11) {
        px = std::numeric_limits<double>::infinity();
      } else if (kind < 16 && i > 0) {
        px = x[static_cast<size_t>(i - 1)];  // a vertical step
      }
      x[static_cast<size_t>(i)] = px;
      y[static_cast<size_t>(i)] = py;
    }
    ::testing::Test::RecordProperty("case", c);
    check(s, x, y, "case " + std::to_string(c));
    ++drawn;
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_EQ(drawn, 300);
}

}  // namespace
}  // namespace torve
