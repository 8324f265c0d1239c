// The line drawing of the canvas as it was before its fast paths: each point mapped to
// pixels by the quotient and rounded with the library, every segment rasterised pixel by
// pixel through the clipping test. Kept as the reference the canvas must match pixel for
// pixel; it draws into a palette-index buffer of its own with the same drawing state.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace torve::testing {

// Draws into pixels, a width-by-height buffer of palette indices addressed as y * width + x. The
// colour, mode, style, viewport and window stay set between calls. line_to_w always starts from
// the position left by the last move_to_w or line_to_w.
class ReferenceCanvas {
 public:
  ReferenceCanvas(int width, int height)
      : pixels(static_cast<size_t>(width) * height, 0), width_(width), height_(height) {
    vx2_ = cx2_ = width - 1;
    vy2_ = cy2_ = height - 1;
  }

  std::vector<uint8_t> pixels;

  void graphics_colour(int c) { colour_ = c & 15; }
  void write_mode(int m) { mode_ = m; }
  void line_style(uint16_t s) { style_ = s; }
  // The corners may come in either order. The clip rectangle is the viewport cut to the buffer; if
  // the viewport lies wholly off the buffer, that rectangle is empty and raster_line draws
  // nothing.
  void viewport(int x1, int y1, int x2, int y2) {
    vx1_ = std::min(x1, x2);
    vx2_ = std::max(x1, x2);
    vy1_ = std::min(y1, y2);
    vy2_ = std::max(y1, y2);
    cx1_ = std::max(vx1_, 0);
    cy1_ = std::max(vy1_, 0);
    cx2_ = std::min(vx2_, width_ - 1);
    cy2_ = std::min(vy2_, height_ - 1);
  }
  // With invert set, world y grows upward: wy1 maps to the viewport's bottom row vy2 and wy2 to
  // its top row vy1.
  void window(bool invert, double x1, double y1, double x2, double y2) {
    invert_ = invert;
    wx1_ = x1;
    wy1_ = y1;
    wx2_ = x2;
    wy2_ = y2;
  }

  void move_to_w(double x, double y) {
    wpos_x_ = x;
    wpos_y_ = y;
    pos_x_ = to_pixel(wx_to_fx(x));
    pos_y_ = to_pixel(wy_to_fy(y));
  }

  // Both end points are mapped before the position moves. The position moves to (x, y) even when
  // the segment is skipped or clipped away.
  void line_to_w(double x, double y) {
    double fx0 = wx_to_fx(wpos_x_), fy0 = wy_to_fy(wpos_y_);
    double fx1 = wx_to_fx(x), fy1 = wy_to_fy(y);
    move_to_w(x, y);
    if (!std::isfinite(fx0) || !std::isfinite(fy0) || !std::isfinite(fx1) || !std::isfinite(fy1))
      return;
    // Segments within a billion pixels are rounded and rasterised directly with phase 0;
    // raster_line's own clip range then limits the steps it visits.
    if (std::max({std::fabs(fx0), std::fabs(fy0), std::fabs(fx1), std::fabs(fy1)}) <= kFarPixel) {
      raster_line(std::lround(fx0), std::lround(fy0), std::lround(fx1), std::lround(fy1), 0);
      return;
    }
    // Far segments are first cut against the clip rectangle widened by 2 pixels, using at most
    // eight cuts. A segment still outside after that is dropped.
    const double bx1 = cx1_ - 2.0, bx2 = cx2_ + 2.0, by1 = cy1_ - 2.0, by2 = cy2_ + 2.0;
    auto code = [&](double px, double py) {
      return (px < bx1 ? 1 : px > bx2 ? 2 : 0) | (py < by1 ? 4 : py > by2 ? 8 : 0);
    };
    double sx0 = fx0, sy0 = fy0, sx1 = fx1, sy1 = fy1;
    int c0 = code(sx0, sy0), c1 = code(sx1, sy1);
    for (int pass = 0; pass < 8 && (c0 | c1); ++pass) {
      if (c0 & c1) return;
      const bool first = c0 != 0;
      const int c = first ? c0 : c1;
      double px, py;
      if (c & 1 || c & 2) {
        px = c & 1 ? bx1 : bx2;
        py = sy0 + (sy1 - sy0) * ((px - sx0) / (sx1 - sx0));
      } else {
        py = c & 4 ? by1 : by2;
        px = sx0 + (sx1 - sx0) * ((py - sy0) / (sy1 - sy0));
      }
      if (first) {
        sx0 = px;
        sy0 = py;
        c0 = code(px, py);
      } else {
        sx1 = px;
        sy1 = py;
        c1 = code(px, py);
      }
    }
    if (c0 | c1) return;
    // The dash pattern continues from where the unclipped segment began. A start clipped 35 pixels
    // along the major axis gives phase 35 mod 16 = 3.
    const double along =
        std::fabs(fx1 - fx0) >= std::fabs(fy1 - fy0) ? std::fabs(sx0 - fx0) : std::fabs(sy0 - fy0);
    const int64_t phase = static_cast<int64_t>(std::fmod(std::round(along), 16.0));
    raster_line(std::lround(sx0), std::lround(sy0), std::lround(sx1), std::lround(sy1), phase);
  }

 private:
  static constexpr double kFarPixel = 1e9;

  // Clamping keeps lround within int, and NaN goes to the far negative edge.
  static int to_pixel(double v) {
    if (std::isnan(v)) return -static_cast<int>(kFarPixel);
    return static_cast<int>(std::lround(std::clamp(v, -kFarPixel, kFarPixel)));
  }
  double wx_to_fx(double x) const {
    // A window of zero width maps every x to the viewport's left edge.
    if (wx2_ == wx1_) return vx1_;
    return vx1_ + (x - wx1_) * (vx2_ - vx1_) / (wx2_ - wx1_);
  }
  double wy_to_fy(double y) const {
    if (wy2_ == wy1_) return invert_ ? vy2_ : vy1_;
    if (invert_) return vy2_ - (y - wy1_) * (vy2_ - vy1_) / (wy2_ - wy1_);
    return vy1_ + (y - wy1_) * (vy2_ - vy1_) / (wy2_ - wy1_);
  }
  void put(int x, int y) {
    if (x < cx1_ || x > cx2_ || y < cy1_ || y > cy2_) return;
    uint8_t& p = pixels[static_cast<size_t>(y) * width_ + x];
    // Write mode 4 XORs the colour into the pixel; any other mode overwrites it.
    p = mode_ == 4 ? static_cast<uint8_t>(p ^ colour_) : static_cast<uint8_t>(colour_);
  }
  // Steps t along the major axis a. The minor offset at step t is round(t * m / n) with ties
  // rounded up, kept as quotient q and remainder r of (2tm + n) / (2n). Only steps tlo..thi, whose
  // major coordinate lies in the clip range, are visited.
  void raster_line(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t phase) {
    if (cx1_ > cx2_ || cy1_ > cy2_) return;
    const int64_t dx = x1 - x0, dy = y1 - y0;
    const bool x_major = std::abs(dx) >= std::abs(dy);
    const int64_t a0 = x_major ? x0 : y0, b0 = x_major ? y0 : x0;
    const int64_t da = x_major ? dx : dy, db = x_major ? dy : dx;
    const int64_t n = std::abs(da), m = std::abs(db);
    const int64_t sa = da < 0 ? -1 : 1, sb = db < 0 ? -1 : 1;
    const int64_t lo = x_major ? cx1_ : cy1_, hi = x_major ? cx2_ : cy2_;
    int64_t tlo = sa > 0 ? lo - a0 : a0 - hi;
    int64_t thi = sa > 0 ? hi - a0 : a0 - lo;
    tlo = std::max<int64_t>(tlo, 0);
    thi = std::min<int64_t>(thi, n);
    if (tlo > thi) return;
    // Style bit 15 comes first: with 0xF0F0, steps 0 to 3 are drawn and steps 4 to 7 skipped.
    auto bit = [&](int64_t t) { return (style_ >> (15 - ((phase + t) & 15))) & 1; };
    auto set = [&](int64_t a, int64_t b) {
      if (a < std::numeric_limits<int>::min() || a > std::numeric_limits<int>::max() ||
          b < std::numeric_limits<int>::min() || b > std::numeric_limits<int>::max())
        return;
      if (x_major)
        put(static_cast<int>(a), static_cast<int>(b));
      else
        put(static_cast<int>(b), static_cast<int>(a));
    };
    // Both deltas are zero here, so the segment is a single pixel, drawn when its pattern bit is
    // set.
    if (n == 0) {
      if (bit(0)) set(a0, b0);
      return;
    }
    // The walk starts at tlo directly; 2 * tlo * m can exceed int64, so 128-bit arithmetic is
    // used. For example, n = 4 and m = 1 from t = 0 give q = 0, 0, 1, 1, 1.
    const __int128 num = static_cast<__int128>(2) * tlo * m + n;
    int64_t q = static_cast<int64_t>(num / (2 * static_cast<__int128>(n)));
    int64_t r = static_cast<int64_t>(num % (2 * static_cast<__int128>(n)));
    for (int64_t t = tlo; t <= thi; ++t) {
      if (bit(t)) set(a0 + sa * t, b0 + sb * q);
      r += 2 * m;
      if (r >= 2 * n) {
        r -= 2 * n;
        ++q;
      }
    }
  }

  int width_, height_;
  int colour_ = 15, mode_ = 3;
  uint16_t style_ = 0xFFFF;
  int vx1_ = 0, vy1_ = 0, vx2_, vy2_;
  int cx1_ = 0, cy1_ = 0, cx2_, cy2_;
  bool invert_ = true;
  double wx1_ = 0, wy1_ = 0, wx2_ = 1, wy2_ = 1;
  int pos_x_ = 0, pos_y_ = 0;
  double wpos_x_ = 0, wpos_y_ = 0;
};

}  // namespace torve::testing
