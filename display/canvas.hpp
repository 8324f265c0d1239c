// A palette-indexed pixel buffer with the drawing state of the window: graphics colour,
// position, line pattern, write mode (draw over or exclusive-or on palette indices),
// viewport with clipping and the real window-coordinate mapping (y upward).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace torve {

// The colours of the window, 0xRRGGBB: the standard 16-colour palette (indices 0..15),
// then the text ink of each of them (index 16 + c).
//
// Text is drawn on the light grey background (colour 7) on most rows, where the light
// colours of the standard palette are hardly readable (light red, cyan, light magenta,
// light blue reach 1.1:1 to 2.2:1). Text that lands on grey is therefore drawn in the
// ink of its colour: the same hue dark enough for a contrast of at least 3.5:1 on the
// grey (WCAG relative luminance), or the colour itself where it already reaches 3:1 (0,
// 1, 4, 8; and 7, grey on grey, stays invisible). Lines, traces and marks keep the
// standard colours, and so does text on any other background.
inline constexpr int kPaletteSize = 32;
inline constexpr int kLightGrey = 7;
extern const std::array<uint32_t, kPaletteSize> kPalette;
// The palette index text of colour c (0..15) takes where it lands on colour 7.
int text_ink(int c);

// The linear map behind window coordinates, one axis: with w1 shown at pixel p1 and w2 at
// pixel p2, coordinate w lies at the fractional pixel window_to_pixel(w, ...), which
// drawing rounds with round_pixel. pixel_to_window is its inverse: the coordinate drawn
// at the middle of a pixel (pointer events are mapped back with it).
inline double window_to_pixel(double w, double w1, double w2, int p1, int p2) {
  if (w2 == w1) return p1;
  return p1 + (w - w1) * (p2 - p1) / (w2 - w1);
}
inline double pixel_to_window(double p, double w1, double w2, int p1, int p2) {
  if (p2 == p1) return w1;
  return w1 + (p - p1) * (w2 - w1) / (p2 - p1);
}
// The pixel a fractional pixel is drawn at: the nearest (halves away from zero); values
// far beyond any window are held at a distance that keeps arithmetic on them in range.
int round_pixel(double f);

class Canvas {
 public:
  Canvas(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  // Palette index of pixel (x, y), absolute pixel coordinates, y downward.
  uint8_t at(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  // Writable pixels of row y (absolute), for block moves of the text grid (scrolling,
  // glyph cells); they bypass the drawing state on purpose.
  uint8_t* row_data(int y) { return pixels_.data() + static_cast<size_t>(y) * width_; }

  // Drawing state; the setters return the previous value.
  int graphics_colour(int index);
  int write_mode(int mode);            // 3 draw over, 4 exclusive-or
  uint16_t line_style(uint16_t mask);  // bit 15 is the first pixel of each 16-pixel run
  // Viewport in absolute pixels (inclusive corners); later pixel drawing is relative to
  // (x1, y1) and clipped to the rectangle. The whole area until first set.
  void viewport(int x1, int y1, int x2, int y2);
  // Maps window coordinates (x1..x2, y1..y2) linearly onto the viewport; with invert
  // y grows upward (y1 at the bottom edge).
  void window(bool invert, double x1, double y1, double x2, double y2);

  // Fills the whole area (absolute) or the viewport with a colour, ignoring write mode.
  void clear_all(int colour);
  void clear_viewport(int colour);

  // Pixel coordinates relative to the viewport origin.
  void move_to(int x, int y);
  void line_to(int x, int y);
  // Window coordinates, clipped to the viewport.
  void move_to_w(double x, double y);
  void line_to_w(double x, double y);
  // line_to_w to each point in turn: the same pixels, drawn faster.
  void polyline_w(const double* xs, const double* ys, size_t n);
  // Outline of the ellipse inscribed in the rectangle given in window coordinates.
  void ellipse_w(double x1, double y1, double x2, double y2);
  // Flood fill in the graphics colour from (x, y) (viewport-relative pixels), bounded by
  // pixels of the border colour and the viewport edges.
  void flood_fill(int x, int y, int border);

  // Sets one absolute pixel in colour c under the current write mode, clipped to the
  // viewport (used by text and glyph drawing). Draw-over takes a text ink as well;
  // exclusive-or uses the colour's standard index.
  void plot(int x, int y, int c);
  // Fills an absolute rectangle (inclusive) with colour c, draw-over, clipped to the area.
  void fill_rect(int x1, int y1, int x2, int y2, int c);
  // Sets one absolute pixel to palette index c (a colour or a text ink), draw-over,
  // clipped to the area only (text grid).
  void set_pixel(int x, int y, int c) {
    if (x >= 0 && y >= 0 && x < width_ && y < height_)
      pixels_[static_cast<size_t>(y) * width_ + x] = static_cast<uint8_t>(c & (kPaletteSize - 1));
  }
  // The clipping rectangle in absolute pixels (viewport within the area, inclusive);
  // empty when x1 > x2 or y1 > y2.
  int clip_x1() const { return cx1_; }
  int clip_y1() const { return cy1_; }
  int clip_x2() const { return cx2_; }
  int clip_y2() const { return cy2_; }

  // Current graphics position in absolute pixels (for text drawn at the graphics position).
  int pos_x() const { return pos_x_; }
  int pos_y() const { return pos_y_; }
  int current_graphics_colour() const { return colour_; }
  int current_write_mode() const { return mode_; }

  // Window coordinates to absolute pixel coordinates (rounded to the nearest pixel).
  int wx_to_px(double x) const;
  int wy_to_py(double y) const;

 private:
  // Window coordinates to absolute pixels, unrounded.
  double wx_to_fx(double x) const;
  double wy_to_fy(double y) const;
  // Rasterises the segment between absolute pixels (x0, y0) and (x1, y1), both ends
  // included, each pixel once; phase is the pattern position of the first pixel.
  void raster_line(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t phase);
  void put(int x, int y);  // one pixel in the graphics colour, clipped, write mode
  void set_quick_factors();
  // Window point (x, y) in unrounded pixels; false when the values only round as the
  // exact ones do (see quick_pixel).
  bool map_point(double x, double y, double* fx, double* fy) const;
  // The segment between two mapped window points, as line_to_w draws it.
  void segment(double wx0, double wy0, double fx0, double fy0, bool exact0, double wx1, double wy1,
               double fx1, double fy1, bool exact1);

  int width_, height_;
  std::vector<uint8_t> pixels_;
  int colour_ = 15;
  int mode_ = 3;
  uint16_t style_ = 0xFFFF;
  int vx1_ = 0, vy1_ = 0, vx2_, vy2_;
  int cx1_ = 0, cy1_ = 0, cx2_, cy2_;  // viewport intersected with the area
  bool invert_ = true;
  double wx1_ = 0, wy1_ = 0, wx2_ = 1, wy2_ = 1;
  int pos_x_ = 0, pos_y_ = 0;       // absolute pixels
  double wpos_x_ = 0, wpos_y_ = 0;  // window coordinates of the graphics position
  // The graphics position mapped to unrounded pixels, while the mapping stands as it was
  // when it was computed (a polyline maps each point once).
  double fpos_x_ = 0, fpos_y_ = 0;
  bool fpos_valid_ = false;
  bool fpos_exact_ = true;  // false: values that only round as the exact ones do
  // (vx2 - vx1) / (wx2 - wx1) and the same for y, for the quick mapping of drawn points.
  double kx_ = 0, ky_ = 0;
};

}  // namespace torve
