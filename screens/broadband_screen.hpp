// The Broadband screen: the synthetic spectrum of the last synthesis of the run, in
// absolute MHz, with the keys of the FFT screen where they mean the same (marker, zoom,
// shift, vertical scale, window dialog, the bisector fit on the synthetic points, means
// and the line list), the catalogued lines as ticks, and the scan behind the marker on
// the FFT screen. The trace shows the least and greatest value of the points of each pixel
// column, so no line disappears at any zoom and two million points draw as fast as a few.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "display/display.hpp"
#include "processing/synthesis.hpp"
#include "screens/marker_plot_screen.hpp"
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
class BroadbandScreen : public MarkerPlotScreen {
 public:
  BroadbandScreen(ProgramState& ps, Display& d);

  void run(const std::string& note = {});  // the first drawing, then keys until ENTER or ESC
  void full_redraw();           // the automatic vertical scale over the window, then the plot
  void status_text() override;  // rows 1, 2 and the last row

  // The frequencies of the first and last synthetic points, MHz.
  double first() const { return b_.SF0; }
  double last() const { return b_.SF0 + static_cast<double>(b_.NSYN - 1) * b_.SDF; }

 private:
  WindowLimits limits() const override;
  void rescale() override;
  void draw_trace() override;  // the trace and the catalogued lines
  void draw_axis() override;   // the scale in MHz
  Then own_key(int u) override;
  Then restore() override;  // the whole span
  Then frequency_dialog() override;
  Then measure() override;
  Then marker_as_line() override;
  std::string mean_row(const PeakMean& m) const override;
  LineEntry mean_line(const PeakMean& m) const override;
  std::span<const char* const> help_rows() const override;
  std::string_view screen_name() const override { return "Broadband"; }
  std::string picture_name() const override;

  double frequency(int64_t k) const { return b_.SF0 + static_cast<double>(k - 1) * b_.SDF; }
  // The first point at or above f MHz (NSYN + 1 if none).
  int64_t first_point_from(double f) const;
  // The first point drawn at pixel column px or right of it (NSYN + 1 if none).
  int64_t first_point_at_column(const PlotAxis& a, int px) const;
  double value(int64_t k) const { return syn_[static_cast<size_t>(k)]; }
  double plotted(double v) const;  // the value held within 0..YTOP
  void draw_columns();             // the extremes of the points of each pixel column

  Then go_to_scan();
  Then catalogued_line(bool next);
  // The window centred on f (its width kept, within the data) when f lies outside it.
  void show_frequency(double f);

  BroadbandState& b_;
  const ZeroedVector<double>& syn_;
};

}  // namespace torve
