#include "screens/interferograms.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "core/fmt.hpp"
#include "output/picture.hpp"
#include "screens/fft_screen.hpp"
#include "screens/intensity_zoom.hpp"
#include "screens/screen_common.hpp"

namespace torve {
namespace {

constexpr int kEnter = 13, kEsc = 27, kHome = -71, kEnd = -79, kF1 = -59, kF9 = -67;
constexpr int kVisited = 11;     // label colour of a record that was opened
constexpr int kLabelWidth = 24;  // a cell's label: I1, "=", A12, F10.3

const char* const kHelp[] = {
    "",
    "_____I N T E R F E R O G R A M S  screen commands_______________________________",
    "",
    "",
    "                 A/S  - spectra left/right",
    "          <HOME><END> - first/last spectrum",
    "                 D/F  - alternative keys to <HOME>/<END>",
    "                 W/Z  - Y-scale zoom-in/zoom-out",
    "",
    "          caps on/off - fast/slow change in the above",
    "",
    "               1 to 9 - go to spectrum 1 to 9",
    "         <F1> to <F9> - display parameters of spectrum 1 to 9",
    "          ENTER,<ESC> - exit to the SUMMARY screen",
    "                   Q  - exit the program (asks first)",
    "",
    "       click a record - open its spectrum (1..9)",
    " right click a record - its parameters (F1..F9)",
    "",
    "               ctrl P - picture of the window: torve_interferograms.png",
    "               Press ENTER to exit this HELP screen",
};

// The parameter display's labels, 32 characters each.
const char* const kParameterLabels[] = {
    "                       Sample:  ", "                    Time/Date:  ",
    "                 No of points:  ", "  Points skipped at beginning:  ",
    "        Points skipped at end:  ", "    Microwave frequency (MHz):  ",
    "     X-spacing (microseconds):  ", "     Y-spacing (Volts)       :  ",
    "           Number of averages:  ",
};

// The cell a digit key opens: 1..9, and the characters Shift gives on those keys of a
// US keyboard; 0 for any other key.
int cell_of_key(int k) {
  static const std::string kShifted = "!@#$%^&*(";
  if (k >= '1' && k <= '9') return k - '0';
  const size_t at = kShifted.find(static_cast<char>(k));
  return k > 0 && k < 256 && at != std::string::npos ? static_cast<int>(at) + 1 : 0;
}

}  // namespace

Interferograms::Interferograms(ProgramState& ps, Display& d, int& ICUR)
    : ps_(ps), d_(d), st_(ps.store), ICUR_(ICUR), c0_((d.NCOLS() - 80) / 2) {
  for (int s = 1; s <= st_.NSPEC; ++s) {
    TMAX_ = std::max(TMAX_, static_cast<float>(st_.NPTSK[s]) * st_.XSTEPK[s]);
  }
  const int nrows = d.NROWS();
  label_rows_[1] = nrows == 30 ? 11 : nrows == 37 ? 13 : 9;
  label_rows_[2] = nrows == 30 ? 21 : nrows == 37 ? 25 : 17;
  label_cols_[1] = c0_ + 28;
  label_cols_[2] = 2 * c0_ + 55;
}

int Interferograms::q1() const {
  const int q = std::max(1, ICUR_ - 4);
  return q + 8 > st_.NSPEC ? std::max(1, st_.NSPEC - 8) : q;
}

int Interferograms::q9() const { return std::min(q1() + 8, st_.NSPEC); }

void Interferograms::run() {
  full_redraw();
  while (next_input(d_, *this)) {
  }
}

int Interferograms::cell_at(int x, int y) const {
  const int row = d_.row_at(y), col = d_.col_at(x);
  if (row == 0 || col == 0) return 0;
  const int cell_row = row >= label_rows_[2] ? 2 : row >= label_rows_[1] ? 1 : 0;
  const int cell_col = col >= label_cols_[2] ? 2 : col >= label_cols_[1] ? 1 : 0;
  return 3 * cell_row + cell_col + 1;
}

void Interferograms::pointer(const Pointer& p) {
  const int n = cell_at(p.x, p.y);
  if (n == 0) return;
  if (p.kind == Pointer::Kind::kClick) open_cell(n);
  if (p.kind == Pointer::Kind::kRightClick) parameters(n);
}

void Interferograms::full_redraw() {
  d_.WBKCOL(1);
  d_.WVIEWP(0, 0, d_.WIDTH(), d_.HEIGHT());
  page_redraw();
}

void Interferograms::page_redraw() {
  const float YRANGE = 50.0f * ps_.YSCALE;
  d_.WBKCOL(1);
  d_.WCLEAR(0);
  // A scale or a duration of 0 leaves no window to draw in: labels and keys only.
  const bool drawable = TMAX_ > 0 && std::isfinite(TMAX_) && YRANGE > 0 && std::isfinite(YRANGE);
  if (drawable) d_.WWINDOW(true, 0, -0.1f * YRANGE, 3.1f * TMAX_, 3.3f * YRANGE);
  const int first = q1();
  for (int n = 1; n <= 9; ++n) {
    const int q = first + n - 1;
    if (q > st_.NSPEC) continue;
    const int k = st_.INDX[q];
    st_.NPTS = std::clamp<int32_t>(st_.NPTSK[k], 0, MAXPTS);
    // The cutoffs still at their after-reading values take those of this record.
    if (st_.NSKB == 0 && st_.NSKE == 5) {
      st_.load_cutoffs(k);
    }
    if (drawable) draw_cell(n, q, YRANGE);
  }
  d_.WGRCOL(15);
  labels();
  bottom_row(YRANGE);
}

void Interferograms::draw_cell(int n, int q, float YRANGE) {
  const int k = st_.INDX[q];
  const float H = 0.5f * YRANGE;
  const float C = 1.1f * YRANGE;
  const int column = (n - 1) % 3;  // 0 left .. 2 right
  const int row = (n - 1) / 3;     // 0 top .. 2 bottom
  const double x0 = column * static_cast<double>(1.05f * TMAX_);
  const double y0 = H + static_cast<float>(2 - row) * C;
  const double xs = st_.XSTEPK[k];
  const float ys = st_.YSTEPK[k];
  const int32_t* pts = st_.IDAT(k);
  const int32_t npts = st_.NPTS;
  const int32_t e = npts - st_.NSKE;  // last point in use
  // Millivolts, held within the cell's band.
  auto v = [&](int32_t i) {
    return y0 + static_cast<double>(std::clamp(static_cast<float>(pts[i]) * ys * 1000.0f, -H, H));
  };
  d_.WMOVEW(x0 + xs, v(1));
  // Every second point; white from the first point in use, red again from the last one.
  // The points between two changes of colour are drawn as one line through them.
  int colour = 12;
  trace_x_.clear();
  trace_y_.clear();
  for (int32_t i = 3; i <= npts; i += 2) {
    int now = colour;
    if (i >= st_.NSKB && i <= st_.NSKB + 3) now = 15;
    if (i == e || i == e + 1) now = 12;
    if (now != colour) {
      d_.WGRCOL(colour);
      d_.lines_to_w(trace_x_, trace_y_);
      trace_x_.clear();
      trace_y_.clear();
      colour = now;
    }
    trace_x_.push_back(x0 + i * xs);
    trace_y_.push_back(v(i));
  }
  d_.WGRCOL(colour);
  d_.lines_to_w(trace_x_, trace_y_);
}

void Interferograms::labels() {
  const int first = q1();
  for (int n = 1; n <= 9; ++n) {
    const int q = first + n - 1;
    d_.WTXPOS(label_rows_[(n - 1) / 3], label_cols_[(n - 1) % 3]);
    if (q > st_.NSPEC) {
      // No record here: a label in the background colour, which cannot be seen.
      d_.WTXCOL(1);
      d_.WTXOUT(std::string(kLabelWidth, ' '));
      continue;
    }
    // "n=": the cell number n, then the file name and the pump frequency (24 characters).
    d_.WTXCOL(st_.ICOLK[q]);
    d_.WTXOUT(fmt::I(n, 1) + "=" + st_.filnam12(q) + fmt::F(st_.FPUMP[q], 10, 3));
  }
}

void Interferograms::bottom_row(float YRANGE) {
  const int last = d_.NROWS();
  d_.WTXCOL(14);
  d_.WTXPOS(last, c0_ + 36);
  d_.WTXOUT(fmt::A(st_.SRCDSC, 30));
  d_.WTXCOL(15);
  d_.WTXPOS(last, c0_ + 2);
  d_.WTXOUT("Yrange /mV:" + fmt::F(YRANGE, 8, 2));
  d_.WTXPOS(last, c0_ + 70);
  d_.WTXOUT("H = help");
}

bool Interferograms::key(int k) {
  switch (k) {
    case kEnter:
    case kEsc:
      return false;
    case kHome:
      ICUR_ = 5;
      full_redraw();
      return true;
    case kEnd:
      ICUR_ = st_.NSPEC - 4;
      full_redraw();
      return true;
    default:
      break;
  }
  if (k <= kF1 && k >= kF9) {
    parameters(kF1 - k + 1);
    return true;
  }
  if (const int n = cell_of_key(k); n > 0) {
    open_cell(n);
    return true;
  }
  if (k == kPictureKey) {
    save_picture(d_, ps_.DIRNAM, kInterferogramsPicture);
    return true;
  }
  if (k <= 0 || k > 255) return true;
  const bool coarse = std::isupper(k) != 0;
  switch (std::toupper(k)) {
    case 'A':
      ICUR_ = std::max(std::min(ICUR_ - 1, st_.NSPEC - 5) - (coarse ? 4 : 0), 5);
      full_redraw();
      break;
    case 'S':
      ICUR_ = std::min(std::max(ICUR_ + 1, 6) + (coarse ? 4 : 0), st_.NSPEC - 4);
      full_redraw();
      break;
    case 'D':
      return key(kHome);
    case 'F':
      return key(kEnd);
    case 'Z':
    case 'W':
      // A step that would take the scale out of its bounds is refused.
      if (zoom_yscale(&ps_.YSCALE, std::toupper(k) == 'Z', coarse)) page_redraw();
      break;
    case 'H':
      help();
      break;
    case 'Q':
      exit_question();
      break;
    default:
      break;  // other keys are ignored
  }
  return true;
}

void Interferograms::open_cell(int n) {
  const int q = q1() + n - 1;
  if (q > st_.NSPEC) return;  // an empty cell
  const int k = st_.INDX[q];
  st_.YSTEP = st_.YSTEPK[k];
  st_.XSTEP = st_.XSTEPK[k];
  st_.ICOLK[q] = kVisited;
  LOOKSP(ps_, d_, q, k);
  full_redraw();
}

void Interferograms::parameters(int n) {
  const int q = q1() + n - 1;
  if (q > st_.NSPEC) return;  // an empty cell
  const int k = st_.INDX[q];
  d_.WBKCOL(7);
  d_.WTXCOL(0);
  d_.WCLEAR(0);
  d_.WTXPOS(4, c0_ + 18);
  d_.WTXOUT("Spectral file:  ");
  d_.WTXCOL(12);
  // The whole name, as far as the row reaches.
  d_.WTXOUT(fmt::A(st_.FILNAM[q],
                   std::min<int>(static_cast<int>(st_.FILNAM[q].size()), d_.NCOLS() - (c0_ + 33))));
  d_.WTXCOL(0);
  d_.WTXPOS(7, c0_ + 2);
  d_.WTXOUT(fmt::A(st_.SPTITL[k], 50));
  const std::string values[] = {
      fmt::A(st_.SAMPLE[k], 20),
      fmt::A(st_.TMDATE[k], 20),
      fmt::I(st_.NPTSK[k], 7),
      fmt::I(st_.NSKIPB[k], 7),
      fmt::I(st_.NSKIPE[k], 7),
      fmt::F(st_.FPUMP[q], 20, 12),
      fmt::F(st_.XSTEPK[k] / 1e-6f, 20, 12),
      fmt::F(st_.YSTEPK[k], 20, 12),
      fmt::I(st_.NAVERK[k], 7),
  };
  for (int i = 0; i < 9; ++i) {
    d_.WTXPOS(9 + i, c0_ + 2);
    d_.WTXOUT(kParameterLabels[i] + values[i]);
  }
  d_.WTXPOS(20, c0_ + 31);
  d_.WTXOUT("Press  E N T E R  to continue");
  wait_for_enter(d_);
  d_.WBKCOL(1);
  d_.WTXCOL(7);
  page_redraw();
}

void Interferograms::help() {
  show_help_rows(d_, c0_, kHelp);
  d_.WBKCOL(1);
  d_.WTXCOL(7);
  page_redraw();
}

void Interferograms::exit_question() {
  ask_exit_question(d_, c0_, " ARE YOU SURE YOU WANT TO EXIT (Y/N) ?");
  for (;;) {
    const int k = d_.INKEY();
    if (k == 'Y' || k == 'y') end_program(d_);
    if (k == 'N' || k == 'n' || k == 'Q' || k == 'q') break;
  }
  d_.WTXCOL(0);
  d_.WBKCOL(7);
  full_redraw();
}

void INTCOM(ProgramState& ps, Display& d, int& ICUR, int /*IMODE: spectra from a directory*/) {
  Interferograms(ps, d, ICUR).run();
  // The Summary screen reads the spectrum at its cursor: keep it on one.
  ICUR = std::clamp(ICUR, 1, std::max(1, ps.store.NSPEC));
}

}  // namespace torve
