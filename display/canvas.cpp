#include "display/canvas.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

namespace torve {

// clang-format off
const std::array<uint32_t, kPaletteSize> kPalette = {
    // The standard colours.
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
    // Their text inks on the light grey: black, blue, dark green, dark cyan, red, dark
    // magenta, dark brown, grey, dark grey, blue, green, dark cyan, dark red, dark magenta,
    // olive, charcoal.
    0x000000, 0x0000AA, 0x005400, 0x005858, 0xAA0000, 0x880088, 0x6B3500, 0xAAAAAA,
    0x555555, 0x3030C8, 0x005C00, 0x005858, 0x9C0000, 0x880088, 0x505000, 0x404040,
};
// clang-format on

int text_ink(int c) {
  c &= 15;
  // Colours that read well on the grey keep their own index.
  const bool own = c == 0 || c == 1 || c == 4 || c == kLightGrey || c == 8;
  return own ? c : 16 + c;
}

namespace {

// Pixel coordinates far beyond any window are held here, so arithmetic on them stays in
// range; a line is clipped in double precision before it gets that far.
constexpr double kFarPixel = 1e9;
// Ellipse corners are held within this many pixels of the origin (the walk along the
// outline takes time proportional to its size).
constexpr double kFarEllipse = 1 << 20;

// Nearest integer, halves away from zero, for |v| < 2**52 (as std::lround, without the
// library call): v - trunc(v) is exact there.
inline int64_t nearest(double v) {
  const int64_t t = static_cast<int64_t>(v);
  const double f = v - static_cast<double>(t);
  return f >= 0.5 ? t + 1 : (f <= -0.5 ? t - 1 : t);
}

int clamp_int(int64_t v) {
  return static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int>::min() / 2,
                                              std::numeric_limits<int>::max() / 2));
}

}  // namespace

int round_pixel(double v) {
  if (std::isnan(v)) return -static_cast<int>(kFarPixel);
  return static_cast<int>(nearest(std::clamp(v, -kFarPixel, kFarPixel)));
}

Canvas::Canvas(int width, int height)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      pixels_(static_cast<size_t>(width_) * height_, 0),
      vx2_(width_ - 1),
      vy2_(height_ - 1),
      cx2_(width_ - 1),
      cy2_(height_ - 1) {
  set_quick_factors();
}

// Colour indices are taken modulo 16, so a pixel always holds a palette index (also
// after exclusive-or).
int Canvas::graphics_colour(int index) {
  int prev = colour_;
  colour_ = index & 15;
  return prev;
}

int Canvas::write_mode(int mode) {
  int prev = mode_;
  if (mode == 3 || mode == 4) mode_ = mode;
  return prev;
}

uint16_t Canvas::line_style(uint16_t mask) {
  uint16_t prev = style_;
  style_ = mask;
  return prev;
}

void Canvas::viewport(int x1, int y1, int x2, int y2) {
  vx1_ = std::min(x1, x2);
  vx2_ = std::max(x1, x2);
  vy1_ = std::min(y1, y2);
  vy2_ = std::max(y1, y2);
  cx1_ = std::max(vx1_, 0);
  cy1_ = std::max(vy1_, 0);
  cx2_ = std::min(vx2_, width_ - 1);
  cy2_ = std::min(vy2_, height_ - 1);
  fpos_valid_ = false;
  set_quick_factors();
}

void Canvas::window(bool invert, double x1, double y1, double x2, double y2) {
  invert_ = invert;
  wx1_ = x1;
  wy1_ = y1;
  wx2_ = x2;
  wy2_ = y2;
  fpos_valid_ = false;
  set_quick_factors();
}

void Canvas::clear_all(int colour) {
  std::fill(pixels_.begin(), pixels_.end(), static_cast<uint8_t>(colour & 15));
}

void Canvas::clear_viewport(int colour) {
  if (cx1_ <= cx2_ && cy1_ <= cy2_) fill_rect(cx1_, cy1_, cx2_, cy2_, colour);
}

double Canvas::wx_to_fx(double x) const { return window_to_pixel(x, wx1_, wx2_, vx1_, vx2_); }

// Upward y: wy1 at the bottom edge of the viewport.
double Canvas::wy_to_fy(double y) const {
  return invert_ ? window_to_pixel(y, wy1_, wy2_, vy2_, vy1_)
                 : window_to_pixel(y, wy1_, wy2_, vy1_, vy2_);
}

int Canvas::wx_to_px(double x) const { return round_pixel(wx_to_fx(x)); }
int Canvas::wy_to_py(double y) const { return round_pixel(wy_to_fy(y)); }

void Canvas::put(int x, int y) {
  if (x < cx1_ || x > cx2_ || y < cy1_ || y > cy2_) return;
  uint8_t& p = pixels_[static_cast<size_t>(y) * width_ + x];
  p = mode_ == 4 ? static_cast<uint8_t>(p ^ colour_) : static_cast<uint8_t>(colour_);
}

void Canvas::plot(int x, int y, int c) {
  if (x < cx1_ || x > cx2_ || y < cy1_ || y > cy2_) return;
  uint8_t& p = pixels_[static_cast<size_t>(y) * width_ + x];
  p = mode_ == 4 ? static_cast<uint8_t>(p ^ (c & 15))
                 : static_cast<uint8_t>(c & (kPaletteSize - 1));
}

void Canvas::fill_rect(int x1, int y1, int x2, int y2, int c) {
  int xa = std::max(std::min(x1, x2), 0), xb = std::min(std::max(x1, x2), width_ - 1);
  int ya = std::max(std::min(y1, y2), 0), yb = std::min(std::max(y1, y2), height_ - 1);
  if (xa > xb || ya > yb) return;
  for (int y = ya; y <= yb; ++y) {
    auto row = pixels_.begin() + static_cast<ptrdiff_t>(y) * width_;
    std::fill(row + xa, row + xb + 1, static_cast<uint8_t>(c & 15));
  }
}

// Bresenham's line in closed form: along the major axis step t = 0..n the minor
// coordinate is t * minor / n rounded to nearest (halves away from the start). Only the
// steps whose major coordinate lies in the clipping rectangle are visited, so a line of
// any length costs at most the width or height of the area, and every pixel is set once.
void Canvas::raster_line(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t phase) {
  if (cx1_ > cx2_ || cy1_ > cy2_) return;
  const int64_t dx = x1 - x0, dy = y1 - y0;
  const bool x_major = std::abs(dx) >= std::abs(dy);
  // (a0, b0): start on the major / minor axis; sa, sb their steps.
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
  if (n == 0) {
    if (bit(0)) set(a0, b0);
    return;
  }
  // minor offset at step t: q = floor((2 t m + n) / 2n), remainder r. In 64 bits where
  // the products fit (every line within reach of the window), else in 128.
  int64_t q, r, qlast;
  constexpr int64_t kSmall = int64_t{1} << 30;
  if (tlo == 0 && thi == n) {
    // The whole line: q runs from 0 (remainder n) to m.
    q = 0;
    r = n;
    qlast = m;
  } else if (n < kSmall && m < kSmall) {
    const int64_t num = 2 * tlo * m + n;
    q = num / (2 * n);
    r = num % (2 * n);
    qlast = (2 * thi * m + n) / (2 * n);
  } else {
    const __int128 num = static_cast<__int128>(2) * tlo * m + n;
    q = static_cast<int64_t>(num / (2 * static_cast<__int128>(n)));
    r = static_cast<int64_t>(num % (2 * static_cast<__int128>(n)));
    qlast = static_cast<int64_t>((static_cast<__int128>(2) * thi * m + n) /
                                 (2 * static_cast<__int128>(n)));
  }
  // A solid line whose visited pixels all lie inside the clipping rectangle is written
  // straight into the pixel rows: the same pixels, in the same order, without a test each.
  const int64_t mlo = x_major ? cy1_ : cx1_, mhi = x_major ? cy2_ : cx2_;
  const int64_t bfirst = b0 + sb * q, blast = b0 + sb * qlast;
  if (style_ == 0xFFFF && std::min(bfirst, blast) >= mlo && std::max(bfirst, blast) <= mhi) {
    const int64_t w = width_;
    const int64_t afirst = a0 + sa * tlo;
    uint8_t* p = pixels_.data() + (x_major ? bfirst * w + afirst : afirst * w + bfirst);
    const ptrdiff_t step_a = static_cast<ptrdiff_t>(x_major ? sa : sa * w);
    const ptrdiff_t step_b = static_cast<ptrdiff_t>(x_major ? sb * w : sb);
    const uint8_t c = static_cast<uint8_t>(colour_);
    const int64_t two_m = 2 * m, two_n = 2 * n;
    if (mode_ == 4) {
      for (int64_t t = tlo; t <= thi; ++t) {
        *p = static_cast<uint8_t>(*p ^ c);
        p += step_a;
        r += two_m;
        if (r >= two_n) {
          r -= two_n;
          p += step_b;
        }
      }
    } else {
      for (int64_t t = tlo; t <= thi; ++t) {
        *p = c;
        p += step_a;
        r += two_m;
        if (r >= two_n) {
          r -= two_n;
          p += step_b;
        }
      }
    }
    return;
  }
  for (int64_t t = tlo; t <= thi; ++t) {
    if (bit(t)) set(a0 + sa * t, b0 + sb * q);
    r += 2 * m;
    if (r >= 2 * n) {
      r -= 2 * n;
      ++q;
    }
  }
}

void Canvas::move_to(int x, int y) {
  fpos_valid_ = false;
  pos_x_ = clamp_int(static_cast<int64_t>(vx1_) + x);
  pos_y_ = clamp_int(static_cast<int64_t>(vy1_) + y);
  wpos_x_ = vx2_ == vx1_ ? wx1_ : wx1_ + (pos_x_ - vx1_) * (wx2_ - wx1_) / (vx2_ - vx1_);
  if (vy2_ == vy1_)
    wpos_y_ = wy1_;
  else if (invert_)
    wpos_y_ = wy1_ + static_cast<double>(vy2_ - pos_y_) * (wy2_ - wy1_) / (vy2_ - vy1_);
  else
    wpos_y_ = wy1_ + static_cast<double>(pos_y_ - vy1_) * (wy2_ - wy1_) / (vy2_ - vy1_);
}

void Canvas::line_to(int x, int y) {
  const int64_t x0 = pos_x_, y0 = pos_y_;
  const int64_t x1 = static_cast<int64_t>(vx1_) + x, y1 = static_cast<int64_t>(vy1_) + y;
  raster_line(x0, y0, x1, y1, 0);
  move_to(x, y);
}

namespace {

// Mapped coordinates below this size are taken from the quick product (see quick_pixel).
constexpr double kQuickLimit = 1e8;

// The pixel coordinate origin + t * k, in place of origin + t * span / range, when both
// round to the same whole pixel: the two differ by a few units in the last place at most
// (each takes two roundings of the same exact value), so only values within a wide margin
// of a half pixel are left to the quotient. False then, and for large or undefined values.
bool quick_pixel(double origin, double t, double k, double* f) {
  const double q = origin + t * k;
  if (!(std::fabs(q) < kQuickLimit)) return false;
  const double frac = std::fabs(q - static_cast<double>(static_cast<int64_t>(q)));
  const double margin = 1e-9 * (std::fabs(q) + std::fabs(t * k)) + 1e-12;
  if (std::fabs(frac - 0.5) <= margin) return false;
  *f = q;
  return true;
}

}  // namespace

void Canvas::set_quick_factors() {
  kx_ = wx2_ == wx1_ ? 0.0 : static_cast<double>(vx2_ - vx1_) / (wx2_ - wx1_);
  ky_ = wy2_ == wy1_ ? 0.0 : static_cast<double>(vy2_ - vy1_) / (wy2_ - wy1_);
}

bool Canvas::map_point(double x, double y, double* fx, double* fy) const {
  bool exact = true;
  if (wx2_ == wx1_ || !quick_pixel(vx1_, x - wx1_, kx_, fx)) {
    *fx = wx_to_fx(x);
  } else {
    exact = false;
  }
  bool quick_y = wy2_ != wy1_;
  if (quick_y) {
    quick_y =
        invert_ ? quick_pixel(vy2_, y - wy1_, -ky_, fy) : quick_pixel(vy1_, y - wy1_, ky_, fy);
  }
  if (quick_y) {
    exact = false;
  } else {
    *fy = wy_to_fy(y);
  }
  return exact;
}

void Canvas::move_to_w(double x, double y) {
  wpos_x_ = x;
  wpos_y_ = y;
  fpos_exact_ = map_point(x, y, &fpos_x_, &fpos_y_);
  fpos_valid_ = true;
  pos_x_ = round_pixel(fpos_x_);
  pos_y_ = round_pixel(fpos_y_);
}

void Canvas::line_to_w(double x, double y) {
  // The start is the graphics position, mapped as the last move or line left it when the
  // mapping has not changed since.
  const double fx0 = fpos_valid_ ? fpos_x_ : wx_to_fx(wpos_x_);
  const double fy0 = fpos_valid_ ? fpos_y_ : wy_to_fy(wpos_y_);
  const bool exact0 = fpos_valid_ ? fpos_exact_ : true;
  const double wx0 = wpos_x_, wy0 = wpos_y_;
  move_to_w(x, y);
  segment(wx0, wy0, fx0, fy0, exact0, x, y, fpos_x_, fpos_y_, fpos_exact_);
}

void Canvas::segment(double wx0, double wy0, double fx0, double fy0, bool exact0, double wx1,
                     double wy1, double fx1, double fy1, bool exact1) {
  if (!std::isfinite(fx0) || !std::isfinite(fy0) || !std::isfinite(fx1) || !std::isfinite(fy1))
    return;
  // Quick values stand for the exact ones only through their rounding; they are all far
  // below the limit, so the choice of the near way is the same.
  if (std::max({std::fabs(fx0), std::fabs(fy0), std::fabs(fx1), std::fabs(fy1)}) <= kFarPixel) {
    raster_line(nearest(fx0), nearest(fy0), nearest(fx1), nearest(fy1), 0);
    return;
  }
  if (!exact0) {
    fx0 = wx_to_fx(wx0);
    fy0 = wy_to_fy(wy0);
  }
  if (!exact1) {
    fx1 = wx_to_fx(wx1);
    fy1 = wy_to_fy(wy1);
  }
  // Far end points: clip the segment (Cohen-Sutherland) to a box a little larger than
  // the clipping rectangle. A clipped end is put exactly on the box edge and its other
  // coordinate interpolated, so lines along an axis stay exact at any distance. The
  // pattern keeps the phase of the original start.
  const double bx1 = cx1_ - 2.0, bx2 = cx2_ + 2.0, by1 = cy1_ - 2.0, by2 = cy2_ + 2.0;
  auto code = [&](double x, double y) {
    return (x < bx1 ? 1 : x > bx2 ? 2 : 0) | (y < by1 ? 4 : y > by2 ? 8 : 0);
  };
  double sx0 = fx0, sy0 = fy0, sx1 = fx1, sy1 = fy1;
  int c0 = code(sx0, sy0), c1 = code(sx1, sy1);
  for (int pass = 0; pass < 8 && (c0 | c1); ++pass) {
    if (c0 & c1) return;  // wholly on the outside of one edge
    const bool first = c0 != 0;
    const int c = first ? c0 : c1;
    double x, y;
    if (c & 1 || c & 2) {
      x = c & 1 ? bx1 : bx2;
      y = sy0 + (sy1 - sy0) * ((x - sx0) / (sx1 - sx0));
    } else {
      y = c & 4 ? by1 : by2;
      x = sx0 + (sx1 - sx0) * ((y - sy0) / (sy1 - sy0));
    }
    if (first) {
      sx0 = x;
      sy0 = y;
      c0 = code(x, y);
    } else {
      sx1 = x;
      sy1 = y;
      c1 = code(x, y);
    }
  }
  if (c0 | c1) return;
  const double along =
      std::fabs(fx1 - fx0) >= std::fabs(fy1 - fy0) ? std::fabs(sx0 - fx0) : std::fabs(sy0 - fy0);
  const int64_t phase = static_cast<int64_t>(std::fmod(std::round(along), 16.0));
  raster_line(nearest(sx0), nearest(sy0), nearest(sx1), nearest(sy1), phase);
}

void Canvas::polyline_w(const double* xs, const double* ys, size_t n) {
  if (n == 0) return;
  if (mode_ != 3 || style_ != 0xFFFF) {
    // Exclusive-or and patterns depend on every segment's own pixels.
    for (size_t i = 0; i < n; ++i) line_to_w(xs[i], ys[i]);
    return;
  }
  // Drawn over in one colour, the picture is the union of the segments' pixels, so the
  // segments that stay in one pixel column (most, in a trace of more points than pixels)
  // are gathered into one run of that column and set once; every other segment is drawn
  // as line_to_w draws it.
  bool run = false;
  int64_t run_x = 0, run_lo = 0, run_hi = 0;
  auto flush = [&] {
    if (!run) return;
    run = false;
    if (run_x < cx1_ || run_x > cx2_) return;
    const int64_t lo = std::max<int64_t>(run_lo, cy1_), hi = std::min<int64_t>(run_hi, cy2_);
    uint8_t* p = pixels_.data() + lo * width_ + run_x;
    for (int64_t y = lo; y <= hi; ++y, p += width_) *p = static_cast<uint8_t>(colour_);
  };
  // The start, and each point in turn, mapped once; the graphics position follows.
  double wx0 = wpos_x_, wy0 = wpos_y_;
  double fx0 = fpos_valid_ ? fpos_x_ : wx_to_fx(wpos_x_);
  double fy0 = fpos_valid_ ? fpos_y_ : wy_to_fy(wpos_y_);
  bool exact0 = fpos_valid_ ? fpos_exact_ : true;
  auto near_value = [](double f) { return std::isfinite(f) && std::fabs(f) <= kFarPixel; };
  bool near0 = near_value(fx0) && near_value(fy0);
  int64_t px0 = near0 ? nearest(fx0) : 0, py0 = near0 ? nearest(fy0) : 0;
  for (size_t i = 0; i < n; ++i) {
    double fx1, fy1;
    const bool exact1 = map_point(xs[i], ys[i], &fx1, &fy1);
    const bool near1 = near_value(fx1) && near_value(fy1);
    const int64_t px1 = near1 ? nearest(fx1) : 0, py1 = near1 ? nearest(fy1) : 0;
    if (near0 && near1 && px0 == px1) {
      const int64_t lo = std::min(py0, py1), hi = std::max(py0, py1);
      if (run && run_x == px0) {
        run_lo = std::min(run_lo, lo);
        run_hi = std::max(run_hi, hi);
      } else {
        flush();
        run = true;
        run_x = px0;
        run_lo = lo;
        run_hi = hi;
      }
    } else {
      flush();
      if (near0 && near1) {
        raster_line(px0, py0, px1, py1, 0);
      } else {
        segment(wx0, wy0, fx0, fy0, exact0, xs[i], ys[i], fx1, fy1, exact1);
      }
    }
    wx0 = xs[i];
    wy0 = ys[i];
    fx0 = fx1;
    fy0 = fy1;
    exact0 = exact1;
    near0 = near1;
    px0 = px1;
    py0 = py1;
  }
  flush();
  wpos_x_ = wx0;
  wpos_y_ = wy0;
  fpos_x_ = fx0;
  fpos_y_ = fy0;
  fpos_exact_ = exact0;
  fpos_valid_ = true;
  pos_x_ = round_pixel(fx0);
  pos_y_ = round_pixel(fy0);
}

// Outline of the ellipse inscribed in the pixel rectangle of the window-coordinate
// corners. Offsets from the centre are kept doubled, so even and odd sizes are handled
// alike: a quadrant is walked from (A, B mod 2) to (A mod 2, B) by steps of 2, choosing
// at each step the neighbour closest to the ellipse, and mirrored into the other three
// quadrants without repeating a pixel on the axes (exclusive-or needs every pixel once).
void Canvas::ellipse_w(double x1, double y1, double x2, double y2) {
  auto px = [&](double v) {
    double f = wx_to_fx(v);
    return std::isnan(f) ? int64_t{0} : std::lround(std::clamp(f, -kFarEllipse, kFarEllipse));
  };
  auto py = [&](double v) {
    double f = wy_to_fy(v);
    return std::isnan(f) ? int64_t{0} : std::lround(std::clamp(f, -kFarEllipse, kFarEllipse));
  };
  int64_t ax = px(x1), bx = px(x2), ay = py(y1), by = py(y2);
  if (ax > bx) std::swap(ax, bx);
  if (ay > by) std::swap(ay, by);
  const int64_t A = bx - ax, B = by - ay;    // doubled semi-axes
  const int64_t sx = ax + bx, sy = ay + by;  // doubled centre
  const __int128 A2 = static_cast<__int128>(A) * A, B2 = static_cast<__int128>(B) * B;
  auto err = [&](int64_t X, int64_t Y) {
    __int128 e = X * X * B2 + Y * Y * A2 - A2 * B2;
    return e < 0 ? -e : e;
  };
  auto mirror = [&](int64_t X, int64_t Y) {
    const int xr = static_cast<int>((sx + X) / 2), xl = static_cast<int>((sx - X) / 2);
    const int yb = static_cast<int>((sy + Y) / 2), yt = static_cast<int>((sy - Y) / 2);
    put(xr, yb);
    if (X != 0) put(xl, yb);
    if (Y != 0) put(xr, yt);
    if (X != 0 && Y != 0) put(xl, yt);
  };
  const int64_t xmin = A & 1, ymax = B;
  int64_t X = A, Y = B & 1;
  mirror(X, Y);
  while (X > xmin || Y < ymax) {
    if (X == xmin) {
      Y += 2;
    } else if (Y == ymax) {
      X -= 2;
    } else {
      __int128 e_x = err(X - 2, Y), e_y = err(X, Y + 2), e_d = err(X - 2, Y + 2);
      if (e_d <= e_x && e_d <= e_y) {
        X -= 2;
        Y += 2;
      } else if (e_x < e_y) {
        X -= 2;
      } else {
        Y += 2;
      }
    }
    mirror(X, Y);
  }
}

// Span flood fill over 4-connected pixels that are not of the border colour, bounded by
// the clipping rectangle. A visited mark keeps the fill finite whatever the fill colour.
void Canvas::flood_fill(int x, int y, int border) {
  const int64_t ax = static_cast<int64_t>(vx1_) + x, ay = static_cast<int64_t>(vy1_) + y;
  if (ax < cx1_ || ax > cx2_ || ay < cy1_ || ay > cy2_) return;
  border &= 15;
  const int w = cx2_ - cx1_ + 1;
  std::vector<uint8_t> seen(static_cast<size_t>(w) * (cy2_ - cy1_ + 1), 0);
  auto pix = [&](int px, int py) -> uint8_t& {
    return pixels_[static_cast<size_t>(py) * width_ + px];
  };
  auto open = [&](int px, int py) {
    return !seen[static_cast<size_t>(py - cy1_) * w + (px - cx1_)] && pix(px, py) != border;
  };
  std::vector<std::pair<int, int>> stack;
  stack.emplace_back(static_cast<int>(ax), static_cast<int>(ay));
  while (!stack.empty()) {
    auto [sx, sy] = stack.back();
    stack.pop_back();
    if (!open(sx, sy)) continue;
    int l = sx, r = sx;
    while (l > cx1_ && open(l - 1, sy)) --l;
    while (r < cx2_ && open(r + 1, sy)) ++r;
    for (int i = l; i <= r; ++i) {
      seen[static_cast<size_t>(sy - cy1_) * w + (i - cx1_)] = 1;
      pix(i, sy) = static_cast<uint8_t>(colour_);
    }
    for (int ny : {sy - 1, sy + 1}) {
      if (ny < cy1_ || ny > cy2_) continue;
      bool in_run = false;
      for (int i = l; i <= r; ++i) {
        bool o = open(i, ny);
        if (o && !in_run) stack.emplace_back(i, ny);
        in_run = o;
      }
    }
  }
}

}  // namespace torve
