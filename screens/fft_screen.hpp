// The FFT screen: the display spectrum of one interferogram on the intermediate-frequency
// axis (kHz, pump at 30000), with zoom and scroll, a frequency marker, power/amplitude
// modes, spurious-line blanking, the zero-filling and frequency-window dialogs, and the
// bisector line measurement with the mean and splitting of Doppler doublets.
#pragma once

#include <string>
#include <vector>

#include "display/display.hpp"
#include "screens/marker_plot.hpp"
#include "screens/plot_pointer.hpp"
#include "state/program_state.hpp"

namespace torve {

struct LineEntry;

// Runs the screen for the spectrum at frequency-order `position`, held in store slot
// `slot`. The caller sets the current XSTEP and YSTEP to the slot's values first.
// Returns on ENTER or ESC with IWORK restored from IWORK0; the store's points are never
// changed. The view (window, marker, mode, blanking, noise level, peak history) stays in
// `ps` for the next visit.
void LOOKSP(ProgramState& ps, Display& d, int position, int slot);

// The screen's steps, public so that tests and benchmarks can drive one of them alone.
class FftScreen {
 public:
  FftScreen(ProgramState& ps, Display& d, int position, int slot);

  void run();  // entry, then the key loop until ENTER or ESC

  void enter();          // loads the record, weights it, transforms, prepares SPEC
  void full_redraw();    // initial window on a first visit; automatic vertical scale
  void window_redraw();  // plot frame, trace, scale, pump mark and marker
  void status_text();    // rows 1, 2 and the last row
  // Acts on one key and redraws what it changed; false when the key leaves the screen.
  bool key(int k);
  // Acts on one pointer event and redraws what it changed: a click puts the marker at the
  // pointer's frequency, a double click measures the line nearest it there (as O), a
  // right click takes it as a line frequency (as 9); the wheel zooms around the pointer
  // (with Shift: the vertical scale), a drag shifts the window.
  void pointer(const Pointer& p);

  // Vertical plot values of the current scale.
  float YTOP() const { return YTOP_; }
  float YBOT() const { return YBOT_; }
  float YWBOT() const { return YWBOT_; }
  float FNYQ() const { return FNYQ_; }
  double FPUMP() const { return FPUMP_; }

 private:
  enum class Then { kStatus, kWindow, kRescale, kFull, kNextKey };

  void redraw(Then then);  // what an action leaves to be drawn again
  PlotAxis axis() const { return plot_axis(d_, v_.XLEFT, v_.XRIGHT); }
  // The window stays between 0 and the Nyquist frequency.
  WindowLimits limits() const;
  Then marker_to(int px);  // the marker to the frequency of pixel column px

  double width() const { return v_.XRIGHT - v_.XLEFT; }
  double pixel() const;  // one pixel of the plot width in kHz
  void set_viewport();
  void set_vertical();  // YTOP, YBOT, YUNIT, YWBOT from VMIN, VMAX
  void draw_marker();   // exclusive-or: a second call erases it
  void blank_row2();
  void clear_text();

  Then move_marker(double step);
  Then centre_marker();
  Then widen(bool coarse);
  Then narrow(bool coarse);
  Then shift(double w);
  Then vertical(float f, int times);
  Then restore();
  Then zero_filling();
  Then frequency_dialog();
  Then help();
  Then mark_points();
  Then mark_spurious();
  Then measure();
  Then marker_as_line();
  Then cutoff_dialog();
  Then mean(bool weighted);
  Then refine_noise(double f);
  Then line_list();
  // Adds a measured line to the line list (and, in scripted runs, to standard output); a
  // list that cannot be written is reported on row 2.
  void record_line(const LineEntry& e);

  ProgramState& ps_;
  Display& d_;
  SpectrumStore& st_;
  FftView& v_;
  int position_, slot_;
  int c0_ = 0;
  double FPUMP_ = 0;
  float FNYQ_ = 0;
  // The last scale was computed over a window without a spectrum point (VMAX 1e-20): a
  // window that moves onto the spectrum gets a scale of its own instead of keeping it.
  bool scale_without_points_ = false;
  float YTOP_ = 0, YBOT_ = 0, YUNIT_ = 0, YWBOT_ = 0;
  std::string row2_;  // the 80-character row-2 message buffer
  DoubleClickGuard double_clicks_;
  MarkerDrag drag_;
  std::vector<double> trace_x_, trace_y_;  // the points of the trace being drawn
};

}  // namespace torve
