// What the FFT and Broadband screens share: a plot with a frequency marker whose window
// the keys and the mouse move within the limits of the data, the mouse actions on such a
// plot, the window and height-cutoff dialogs, and the drawing of a measured peak.
#pragma once

#include <string>
#include <string_view>

#include "display/display.hpp"
#include "output/line_list.hpp"
#include "processing/peak.hpp"
#include "screens/plot_pointer.hpp"
#include "state/program_state.hpp"

namespace torve {

// The window stays within lo..hi (the data on the plot's axis) and, when zoomed in, no
// narrower than `narrowest`.
struct WindowLimits {
  double lo = 0, hi = 0;
  double narrowest = 0;
};

// The edges pulled within the limits, the marker into the window.
void clamp_window(MarkedWindow& v, const WindowLimits& l);
// Q / q: wider by the whole width (coarse) or a quarter of it on each side, then clamped.
// A window that would not keep the narrowest width is left as it was.
void widen_window(MarkedWindow& v, bool coarse, const WindowLimits& l);
// E / e: narrowed around the marker to 0.1 (coarse) or 0.33 of the width on each side.
void narrow_window(MarkedWindow& v, bool coarse, const WindowLimits& l);
// The part of a shift by w that keeps left..right within the limits (a window already
// beyond them is brought back onto the data).
double allowed_shift(double left, double right, double w, const WindowLimits& l);
// A / S: window and marker shifted by w, reduced at the limits.
void shift_window(MarkedWindow& v, double w, const WindowLimits& l);
// K / L: the marker by `step`, not past the window's edges.
void step_marker(MarkedWindow& v, double step);
// ",": the marker to the centre; pressed again, to the quarter point on the side opposite
// to where it stood before.
void centre_marker(MarkedWindow& v);
// The marker to the coordinate of pixel column px of the plot's axis, within the window.
void marker_to_pixel(MarkedWindow& v, const PlotAxis& a, int px);
// The wheel: zoomed around the coordinate under the pointer (held within the limits).
void wheel_window(MarkedWindow& v, const PlotAxis& a, const Pointer& p, const WindowLimits& l);

// A drag shifts the window with the pointer, within the limits; the marker keeps its place
// on the axis while that lies in the window, else waits at the edge.
class MarkerDrag {
 public:
  // Follows one drag event on the plot of `d` whose axis is `now`; false when no drag that
  // began on the plot is under way (nothing changed).
  bool follow(const Display& d, const Pointer& p, const PlotAxis& now, MarkedWindow& v,
              const WindowLimits& l);

 private:
  PlotDrag drag_;
  double mark_ = 0;  // the marker when the drag began
};

// What the mouse asks of a plot with a marker: a click puts the marker at the pointer, a
// double click measures the line nearest it (as O), a right click takes it as a line (as
// 9), the wheel zooms around the pointer, with Shift the vertical scale, and a drag shifts
// the window. Clicks and the wheel count on the plot only.
enum class MarkerMouse { kNone, kMarker, kMeasure, kLine, kZoom, kVertical, kDrag };
MarkerMouse marker_mouse(const Display& d, const Pointer& p);
// The factor a Shift + wheel step applies to the vertical range, and how many times.
inline float vertical_wheel_factor(const Pointer& p) {
  return p.steps > 0 ? static_cast<float>(kWheelZoom) : static_cast<float>(1 / kWheelZoom);
}

// Key F: the window dialog. Shows the window's centre and width (MHz) and reads a new
// centre (a positive number, within lo_mhz..hi_mhz, else the limits are shown and it is
// asked again) or a new width around the marker (a negative number, its size in MHz).
struct WindowAnswer {
  enum class Kind { kNone, kCentre, kWidth };
  Kind kind = Kind::kNone;  // ENTER alone, ESC or 0: no change
  double mhz = 0;           // the centre, or the width (positive)
};
WindowAnswer window_dialog(Display& d, double centre_mhz, double width_mhz, double lo_mhz,
                           double hi_mhz);

// Key 0: the height-cutoff dialog, asked again until an answer fits; ENTER alone or ESC
// keeps the cutoff. The caller redraws.
void height_cutoff_dialog(Display& d, float* QCUT);

// Key O's rows: `row1` (the line) on row 1 in colour 1; on row 2 `fwhh_row` when a peak
// was measured, else why not (the search reached the end of the points, or they are flat
// there) in the error colours.
void show_peak_rows(Display& d, int c0, const std::string& row1, const std::string& fwhh_row,
                    bool edge, bool flat);
// Keys = and -: `row1` (the mean) on row 1 in colour 9; on row 2 what kind of mean it is
// and whether it includes a failed peak.
void show_mean_rows(Display& d, int c0, const std::string& row1, const PeakMean& m);
// Keys = and - before two lines were measured: the message on row 2 (and on standard error
// in scripted runs).
void show_no_mean(Display& d, int c0);
// A measured line into the line list at `path` (and, in scripted runs, onto standard
// output); a list that cannot be written is said in the widest free stretch of row 2.
void add_to_line_list(Display& d, int c0, const std::string& path, const LineEntry& e);

// The construction of a measured peak: bisector points (colour 9), fitted bisector (12),
// top, zero and half-height bars (14); the graphics colour is 15 afterwards.
void draw_peak_construction(Display& d, const PeakConstruction& c);

}  // namespace torve
