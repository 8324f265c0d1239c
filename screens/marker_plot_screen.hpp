// The screen of a plot with a frequency marker, as the FFT and Broadband screens are: the
// keys and mouse actions that mean the same on both (marker, zoom, shift, vertical scale,
// height cutoff, means of two lines, line list, help, picture), the frame and the marker,
// the rows of a measured line, and what each action leaves to be drawn again. A screen
// adds its axis (units, limits and scale), the data behind the trace, its measurement and
// its own keys.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "display/display.hpp"
#include "output/line_list.hpp"
#include "processing/peak.hpp"
#include "screens/marker_plot.hpp"
#include "screens/plot_pointer.hpp"
#include "screens/screen_common.hpp"
#include "state/program_state.hpp"

namespace torve {

class MarkerPlotScreen : public InputScreen {
 public:
  // The keys both screens share go here; the others to the screen's own_key. False when
  // the key (ENTER or ESC) leaves the screen.
  bool key(int k) override;
  // A click puts the marker at the pointer's frequency, a double click measures the line
  // nearest it there (as O), a right click takes it as a line frequency (as 9); the wheel
  // zooms around the pointer (with Shift: the vertical scale), a drag shifts the window.
  void pointer(const Pointer& p) override;

  void window_redraw();            // plot frame, trace, scale and marker
  virtual void status_text() = 0;  // rows 1, 2 and the last row

  // Vertical plot values of the current scale.
  float YTOP() const { return YTOP_; }
  float YBOT() const { return YBOT_; }
  float YWBOT() const { return YWBOT_; }

 protected:
  // What an action leaves to be drawn again.
  enum class Then {
    kNextKey,  // nothing: what the action wrote stands until the next key
    kStatus,   // the status rows
    kWindow,   // the plot with its vertical scale, then the status rows
    kRescale,  // as kWindow, the plot values taken from VMIN and VMAX first
    kRedraw,   // as kWindow, the whole window cleared first (after a dialog)
    kFull,     // as kWindow, the automatic vertical scale of the window first
  };

  // `v` is the window and marker on the screen's axis, `r` its vertical range, `peaks` the
  // history of the lines measured on it.
  MarkerPlotScreen(ProgramState& ps, Display& d, MarkedWindow& v, PlotRange& r, PeakState& peaks);
  virtual ~MarkerPlotScreen() = default;

  void redraw(Then then);

  // ---- what each screen adds
  // How far the window may go on the screen's axis.
  virtual WindowLimits limits() const = 0;
  // The automatic vertical scale of the window (VMIN, VMAX, VAUTO and the plot values);
  // a screen whose window can hold no data point sets scale_without_points_.
  virtual void rescale() = 0;
  virtual void draw_trace() = 0;  // the data, inside the frame
  virtual void draw_axis() = 0;   // the frequency scale under the plot, and its marks
  // A key the screens do not share (u: upper case for letters).
  virtual Then own_key(int u) = 0;
  virtual void leave() {}               // ENTER or ESC, before the screen returns
  virtual Then restore() = 0;           // R
  virtual Then frequency_dialog() = 0;  // F
  virtual Then measure() = 0;           // O: the line nearest the marker
  virtual Then marker_as_line() = 0;    // 9: the marker's frequency as a line
  // Row 1 and the line-list entry of the mean of the last two lines (keys = and -).
  virtual std::string mean_row(const PeakMean& m) const = 0;
  virtual LineEntry mean_line(const PeakMean& m) const = 0;
  virtual std::span<const char* const> help_rows() const = 0;
  virtual std::string_view screen_name() const = 0;  // in the line list's title
  virtual std::string picture_name() const = 0;      // ctrl-P's file, in the spectra directory

  // ---- for the screens
  double width() const { return v_.XRIGHT - v_.XLEFT; }
  double pixel() const { return width() / d_.WIDTH(); }  // one pixel of the width, axis units
  PlotAxis axis() const { return plot_axis(d_, v_.XLEFT, v_.XRIGHT); }
  void set_vertical();  // YTOP, YBOT, YUNIT, YWBOT from VMIN, VMAX
  void draw_marker();   // exclusive-or: a second call erases it
  void blank_row2();    // row 2 cleared of what an earlier key wrote there
  void record_line(const LineEntry& e);

  // Key O's result `r`: the rows (row 1, the width at half height on row 2), the entry in
  // the line list and, when a peak was measured, its construction on the plot.
  template <class T>
  Then show_peak(const BasicPeakResult<T>& r, const std::string& row1, const std::string& fwhh_row,
                 const LineEntry& e) {
    const bool usable = !r.edge && !r.flat;
    // Without a measured line the plot is redrawn, so that no construction of an earlier
    // measurement stands there as if it belonged to this one.
    if (!usable) window_redraw();
    show_peak_rows(d_, c0_, row1, fwhh_row, r.edge, r.flat);
    record_line(e);
    if (!usable) return Then::kNextKey;
    const double dx = 5 * 0.75 * width() / d_.WIDTH();
    const double dy = 5.0 * r_.VMAX / d_.HEIGHT();
    draw_peak_construction(d_, peak_construction(r, dx, dy, YTOP_));
    return Then::kNextKey;
  }
  // Key 9 after the screen wrote row 1: row 2 cleared, the entry in the line list and the
  // line at `pos` drawn in yellow.
  Then show_marked_line(double pos, const LineEntry& e);

  ProgramState& ps_;
  Display& d_;
  MarkedWindow& v_;
  PlotRange& r_;
  PeakState& peaks_;
  int c0_ = 0;
  float YTOP_ = 0, YBOT_ = 0, YUNIT_ = 0, YWBOT_ = 0;
  // The last scale was computed over a window without a data point (VMAX 1e-20): a window
  // that moves onto the data gets a scale of its own instead of keeping it.
  bool scale_without_points_ = false;

 private:
  Then shared_key(int u, bool coarse);  // a key both screens have, else own_key
  Then marker_to(int px);               // the marker to the frequency of pixel column px
  Then move_marker(double step);
  Then centre_marker();
  Then vertical(float f, int times);
  Then help();
  Then cutoff_dialog();
  Then mean(bool weighted);
  Then line_list();

  MarkerDrag drag_;
};

}  // namespace torve
