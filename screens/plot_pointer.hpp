// The mouse on a plot: which coordinate a pixel column shows, by the plot's own scale
// (the inverse of the drawing), the wheel zoom that keeps the coordinate under the
// pointer where it is, and the drag that moves the window with the pointer. Each plot
// screen keeps its own limits; these pieces only do the arithmetic every plot shares.
#pragma once

#include "display/display.hpp"

namespace torve {

// The horizontal scale of a drawn plot: window coordinates left..right across the pixel
// columns px_left..px_right (absolute), mapped exactly as the drawing maps them.
struct PlotAxis {
  int px_left = 0, px_right = 1;
  double left = 0, right = 1;

  // The coordinate drawn at the middle of pixel column px.
  double at(int px) const { return pixel_to_window(px, left, right, px_left, px_right); }
  // The pixel column coordinate x is drawn at.
  int pixel(double x) const {
    return round_pixel(window_to_pixel(x, left, right, px_left, px_right));
  }
  // The width of one pixel column in window units.
  double per_pixel() const { return (right - left) / (px_right - px_left); }
};

// The plot viewport of the Summary, FFT and Single interferogram screens (the one
// set_plot_viewport sets), in absolute pixels, corners included.
struct PlotRect {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool contains(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};
PlotRect plot_rect(const Display& d);

// The horizontal scale of a plot drawn in that viewport with window left..right.
PlotAxis plot_axis(const Display& d, double left, double right);

// A wheel turn of `steps` on the window of `a`: each step away from the user narrows the
// window to kWheelZoom of its width, each step towards the user widens it by the inverse,
// never narrower than `narrowest` (a window already narrower is not narrowed). Coordinate
// x keeps its place in the window: under the pointer, x = a.at(pointer column).
inline constexpr double kWheelZoom = 0.8;
void wheel_zoom(const PlotAxis& a, double x, int steps, double narrowest, double* left,
                double* right);

// A drag on a plot. begin() takes the view the drag starts from; offset() is how far the
// window moves for the pointer's position now: the coordinate that was under the start
// pixel comes under the pointer. Each event is measured from the start, so where a drag
// ends does not depend on the way it went.
class PlotDrag {
 public:
  void begin(const PlotAxis& a) {
    start_ = a;
    active_ = true;
  }
  void end() { active_ = false; }
  bool active() const { return active_; }
  const PlotAxis& start() const { return start_; }
  double offset(const Pointer& p) const { return (p.x0 - p.x) * start_.per_pixel(); }

 private:
  PlotAxis start_;
  bool active_ = false;
};

}  // namespace torve
