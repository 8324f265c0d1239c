// The Single interferogram screen: the working record of the spectrum open on the FFT
// screen, with the two cutoff cursors that choose the points entering the transform,
// background subtraction, decay weighting, restoring the record as read, and the ".int"
// dump. Runs inside the FFT screen (key I) and returns to it.
#pragma once

#include "display/display.hpp"
#include "screens/plot_pointer.hpp"
#include "screens/screen_common.hpp"
#include "state/program_state.hpp"

namespace torve {

// Notes that the spectrum in ps.fft and ps.spec was transformed from the working record
// and the cutoffs as they stand now.
void note_spectrum_source(ProgramState& ps);

// The FFT screen's spectrum follows the working record: when IWORK or the cutoffs NSKB,
// NSKE changed since it was transformed, whatever keys did it, the record is transformed
// again, silently with the same n, and prepared for display in the FFT screen's window
// and mode; row 1 says so while it runs. Returns whether it was transformed.
bool follow_working_record(ProgramState& ps, Display& d);

class SingleInterferogram : public InputScreen {
 public:
  // For the spectrum at frequency-order `position`, held in store slot `slot`, whose
  // record is the store's current one (IWORK, IWORK0, NPTS, NSKB, NSKE, XSTEP, YSTEP).
  SingleInterferogram(ProgramState& ps, Display& d, int position, int slot);

  // Draws the screen and reads keys until ENTER. When the record or its cutoffs changed
  // here, the spectrum has been transformed again (follow_working_record); returns
  // whether it was.
  bool run();

  // The drawing: cutoffs made to leave at least 51 points where the record allows, the
  // range IMIN..IMAX of the points in use, frame, trace, mean level, cursors and the text
  // rows. Clears the cursors-moved mark.
  void redraw();
  // Acts on one key; false for ENTER, after the recalculation when it is due.
  bool key(int k) override;
  // Whether the last key (ENTER) transformed the spectrum again.
  bool recalculated() const { return recalculated_; }
  // A drag that starts near a dotted cursor moves that cursor to the point under the
  // pointer, within the limits of its keys; other pointer events do nothing here.
  void pointer(const Pointer& p) override;

  double CURL() const { return CURL_; }
  double CURR() const { return CURR_; }
  bool moved() const { return moved_; }

 private:
  void draw_cursors();  // exclusive-or: a second call erases them
  std::string in_use() const;
  void bottom_row();  // the range, the point spacing and the points in use
  void measure_range();
  void move_cursor(char which, bool fast);
  // The cursors to a new position, within the limits of the keys: the left one not below
  // 0, the right one not beyond the last point, and never closer than a step apart.
  void place_left(double target);
  void place_right(double target);
  void background_dialog();
  void help();
  void recalculate();

  ProgramState& ps_;
  Display& d_;
  SpectrumStore& st_;
  InterferogramView& v_;
  int position_, slot_;
  int c0_ = 0;
  double CURL_ = 0, CURR_ = 0;
  int32_t drawn_lo_ = 0, drawn_hi_ = 0;  // the extent the cursors were drawn over
  bool moved_ = false;
  bool recalculated_ = false;
  char dragged_ = 0;  // the cursor a drag holds: 'L' left, 'R' right, 0 none
};

}  // namespace torve
