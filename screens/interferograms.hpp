// The Interferograms screen: the raw records of the store nine at a time in a three-by-
// three grid around the Summary screen's cursor, with their cutoffs (white between them,
// red outside), paging, the shared intensity scale, the acquisition parameters of any
// record on the page, and the FFT screen for any of them.
#pragma once

#include <vector>

#include "display/display.hpp"
#include "screens/screen_common.hpp"
#include "state/program_state.hpp"

namespace torve {

// Runs the screen from the Summary screen's cursor ICUR, which the paging keys move; it
// comes back within 1..NSPEC. YSCALE, shared with the Summary screen, may come back
// changed. Returns on ENTER or ESC; Q followed by Y ends the program (ProgramEnd).
void INTCOM(ProgramState& ps, Display& d, int& ICUR, int IMODE);

// The screen's steps, public so that tests and benchmarks can drive one of them alone.
class Interferograms : public InputScreen {
 public:
  Interferograms(ProgramState& ps, Display& d, int& ICUR);

  void run();  // full redraw, then the key loop until ENTER or ESC

  void full_redraw();  // background and viewport, then the page
  void page_redraw();  // the nine cells, their labels and the bottom row
  // Acts on one key and redraws what it changed; false when the key leaves the screen.
  bool key(int k) override;
  // A click on a cell opens its spectrum (as its digit key), a right click shows its
  // parameters (as F1..F9); other pointer events do nothing here.
  void pointer(const Pointer& p) override;
  // The page cell (1..9) holding pixel (x, y): the cell whose label heads that part of
  // the window; 0 outside the window.
  int cell_at(int x, int y) const;

  // First and last position of the page around ICUR.
  int q1() const;
  int q9() const;

 private:
  void draw_cell(int n, int q, float YRANGE);
  void labels();
  void bottom_row(float YRANGE);
  void open_cell(int n);
  void parameters(int n);
  void help();
  void exit_question();

  ProgramState& ps_;
  Display& d_;
  SpectrumStore& st_;
  int& ICUR_;
  int c0_ = 0;
  int label_rows_[3] = {1, 0, 0};
  int label_cols_[3] = {1, 0, 0};
  float TMAX_ = 0;  // seconds: the longest record of the store
  std::vector<double> trace_x_, trace_y_;  // the points of the stretch being drawn
};

}  // namespace torve
