// The Broadband screen: the synthetic spectrum of the last synthesis of the run, in
// absolute MHz, with the keys of the FFT screen where they mean the same (marker, zoom,
// shift, vertical scale, window dialog, the bisector fit on the synthetic points, means
// and the line list), the catalogued lines as ticks, and the scan behind the marker on
// the FFT screen. The trace shows the least and greatest value of the points of each pixel
// column, so no line disappears at any zoom and two million points draw as fast as a few.
#pragma once

#include <string>

#include "display/display.hpp"
#include "processing/synthesis.hpp"
#include "screens/marker_plot.hpp"
#include "state/program_state.hpp"

namespace torve {

// After a synthesis: the Broadband screen takes its grid and the extremes of its points.
// A grid other than the last one's puts the window on the whole span and the marker on
// the strongest point.
void take_synthesis(ProgramState& ps, const SynthesisOutcome& done);

// Runs the screen on the last synthesis of the run (ps.broadband.made) until ENTER or ESC.
// `note`, if any, stands on row 2 until the first key.
void broadband_screen(ProgramState& ps, Display& d, const std::string& note = {});

// The screen's steps, public so that tests and benchmarks can drive one of them alone.
class BroadbandScreen {
 public:
  BroadbandScreen(ProgramState& ps, Display& d);

  void run(const std::string& note = {});  // the first drawing, then keys until ENTER or ESC
  void full_redraw();    // the automatic vertical scale over the window, then the plot
  void window_redraw();  // frame, trace, catalogue ticks, scale and marker
  void status_text();    // rows 1, 2 and the last row
  // Acts on one key and redraws what it changed; false when the key leaves the screen.
  bool key(int k);
  // Acts on one pointer event as the FFT screen does.
  void pointer(const Pointer& p);

  // The frequencies of the first and last synthetic points, MHz.
  double first() const { return b_.SF0; }
  double last() const { return b_.SF0 + static_cast<double>(b_.NSYN - 1) * b_.SDF; }
  float YTOP() const { return YTOP_; }
  float YWBOT() const { return YWBOT_; }

 private:
  // kRedraw: the whole window again with the vertical scale kept (after a help screen, a
  // dialog, the line list or the FFT screen); kFull: the scale from the window's highest
  // point first.
  enum class Then { kStatus, kWindow, kRescale, kRedraw, kFull, kNextKey };

  void redraw(Then then);
  PlotAxis axis() const { return plot_axis(d_, v_.XLEFT, v_.XRIGHT); }
  WindowLimits limits() const;
  double width() const { return v_.XRIGHT - v_.XLEFT; }
  double frequency(int64_t k) const { return b_.SF0 + static_cast<double>(k - 1) * b_.SDF; }
  // The first point at or above f MHz (NSYN + 1 if none).
  int64_t first_point_from(double f) const;
  // The first point drawn at pixel column px or right of it (NSYN + 1 if none).
  int64_t first_point_at_column(const PlotAxis& a, int px) const;
  double value(int64_t k) const { return syn_[static_cast<size_t>(k)]; }
  double plotted(double v) const;  // the value held within 0..YTOP
  void set_vertical();
  void draw_marker();
  void draw_trace();

  Then move_marker(double step);
  Then centre_marker();
  Then marker_to(int px);
  Then vertical(float f, int times);
  Then whole_span();
  Then frequency_dialog();
  Then help();
  Then measure();
  Then marker_as_line();
  Then cutoff_dialog();
  Then mean(bool weighted);
  Then line_list();
  Then go_to_scan();
  Then catalogued_line(bool next);
  Then picture();
  // The window centred on f (its width kept, within the data) when f lies outside it.
  void show_frequency(double f);
  void record_line(const LineEntry& e);

  ProgramState& ps_;
  Display& d_;
  BroadbandState& b_;
  MarkedWindow& v_;
  const ZeroedVector<double>& syn_;
  int c0_ = 0;
  float YTOP_ = 0, YBOT_ = 0, YUNIT_ = 0, YWBOT_ = 0;
  MarkerDrag drag_;
};

}  // namespace torve
