// The FFT screen: the display spectrum of one interferogram on the intermediate-frequency
// axis (kHz, pump at 30000), with zoom and scroll, a frequency marker, power/amplitude
// modes, spurious-line blanking, the zero-filling and frequency-window dialogs, and the
// bisector line measurement with the mean and splitting of Doppler doublets.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "display/display.hpp"
#include "screens/marker_plot_screen.hpp"
#include "state/program_state.hpp"

namespace torve {

// Runs the screen for the spectrum at frequency-order `position`, held in store slot
// `slot`. The caller sets the current XSTEP and YSTEP to the slot's values first.
// Returns on ENTER or ESC with IWORK restored from IWORK0; the store's points are never
// changed. The view (window, marker, mode, blanking, noise level, peak history) stays in
// `ps` for the next visit.
void LOOKSP(ProgramState& ps, Display& d, int position, int slot);

// The screen's steps, public so that tests and benchmarks can drive one of them alone.
// The window and the marker are in kHz on the IF axis.
class FftScreen : public MarkerPlotScreen {
 public:
  FftScreen(ProgramState& ps, Display& d, int position, int slot);

  void run();  // entry, then the key loop until ENTER or ESC

  void enter();                 // loads the record, weights it, transforms, prepares SPEC
  void full_redraw();           // initial window on a first visit; automatic vertical scale
  void status_text() override;  // rows 1, 2 and the last row
  // As on any marker plot, but a double click whose first click opened this screen is not
  // taken as this screen's.
  void pointer(const Pointer& p) override;

  float FNYQ() const { return FNYQ_; }
  double FPUMP() const { return FPUMP_; }

 private:
  // The window stays between 0 and the Nyquist frequency.
  WindowLimits limits() const override;
  void rescale() override { full_redraw(); }
  void draw_trace() override;
  void draw_axis() override;  // the scale in absolute MHz and the pump mark
  Then own_key(int u) override;
  void leave() override;
  Then restore() override;
  Then frequency_dialog() override;
  Then measure() override;
  Then marker_as_line() override;
  std::string mean_row(const PeakMean& m) const override;
  LineEntry mean_line(const PeakMean& m) const override;
  std::span<const char* const> help_rows() const override;
  std::string_view screen_name() const override { return "FFT"; }
  std::string picture_name() const override;

  void clear_text();
  Then zero_filling();
  Then mark_points();
  Then mark_spurious();
  Then refine_noise(double f);

  SpectrumStore& st_;
  FftView& fv_;
  int position_, slot_;
  double FPUMP_ = 0;
  float FNYQ_ = 0;
  DoubleClickGuard double_clicks_;
  std::vector<double> trace_x_, trace_y_;  // the points of the trace being drawn
};

}  // namespace torve
