#include "screens/single_interferogram.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "core/fmt.hpp"
#include "output/ascii_dump.hpp"
#include "output/picture.hpp"
#include "processing/baksub.hpp"
#include "processing/decay.hpp"
#include "processing/display_spectrum.hpp"
#include "processing/fft.hpp"
#include "processing/point_range.hpp"
#include "screens/screen_common.hpp"

namespace torve {
namespace {

constexpr int kEnter = 13;
// Smoothing intervals the background dialog accepts (odd values only).
constexpr int kMinSmooth = 5, kMaxSmooth = 199;
// A drag starting this many pixel columns from a cursor takes hold of it.
constexpr int kNearCursor = 6;
constexpr int kSmoothField = 5;  // width of the typed answer

const char* const kTopRow =
    " A,S <-cursors-> K,L         +   -   B   N   R   U                     H = Help";
const char* const kWarning = "WARNING: zero or overflowed dynamic range in this data set";
const char* const kRecalculating = " --- R e c a l c u l a t i n g   F F T ---      ";

const char* const kHelp =
    " \n"
    "_____S I N G L E  I N T E R F E R O G R A M  screen commands____________________\n"
    "\n\n"
    "          A/S  - move left cutoff cursor\n"
    "          K/L  - move right cutoff cursor\n"
    "   caps on/off - fast/slow change in the above\n"
    "          +/-  - increase/decrease cursor step\n"
    "\n"
    "            B  - background subtraction\n"
    "            N  - change decay rate modification parameter n.tau\n"
    "            R  - restore original interferogram\n"
    "            U  - ASCII dump of current interferogram\n"
    "\n"
    " drag a cursor - move it with the pointer (as A/S, K/L)\n"
    "       ctrl P  - picture of the window (the file name with .int.png)\n"
    "                 Press ENTER to exit this HELP screen  ";

int32_t truncated(double v) { return static_cast<int32_t>(std::trunc(v)); }

}  // namespace

SingleInterferogram::SingleInterferogram(ProgramState& ps, Display& d, int position, int slot)
    : ps_(ps),
      d_(d),
      st_(ps.store),
      v_(ps.intview),
      position_(position),
      slot_(slot),
      c0_((d.NCOLS() - 80) / 2) {}

void note_spectrum_source(ProgramState& ps) {
  ps.fftview.made_from = record_now(ps.store, ps.fft.NFFT);
}

bool follow_working_record(ProgramState& ps, Display& d) {
  SpectrumSource& from = ps.fftview.made_from;
  if (record_now(ps.store, from.n) == from) return false;
  d.WBKCOL(7);
  d.WTXCOL(0);
  d.WTXPOS(1, (d.NCOLS() - 80) / 2 + 1);
  d.WTXOUT(kRecalculating);
  // The silent form with the same n (n = 0 included, which a negated NFFT cannot ask for).
  FftState& fs = ps.fft;
  FFTEXE_silent(fs, ps.store, std::max(from.n, 0));
  const FftView& fv = ps.fftview;
  PPSET(ps.spec, fs, fv.XLEFT, fv.XRIGHT, fv.DMODE);
  note_spectrum_source(ps);
  return true;
}

bool SingleInterferogram::run() {
  redraw();
  while (next_input(d_, *this)) {
  }
  return recalculated_;
}

void SingleInterferogram::redraw() {
  const int32_t npts = std::clamp(st_.NPTS, 0, MAXPTS);
  const int32_t* IWORK = st_.IWORK.data();
  drawing_cutoffs(npts, &st_.NSKB, &st_.NSKE);
  const int32_t nskb = st_.NSKB;
  const int32_t last = npts - st_.NSKE;  // last point in use

  measure_range();
  const int32_t lo = v_.IMIN, hi = v_.IMAX;

  const float R = static_cast<float>(static_cast<double>(hi) - lo);
  const float h = 1.05f * R;
  const float bottom = static_cast<float>(hi) - h;
  const float top = static_cast<float>(lo) + h;
  set_plot_viewport(d_);
  d_.WWINDOW(true, 1, bottom, npts, top);
  d_.WGRCOL(15);
  d_.WBKCOL(1);
  d_.WCLEAR(1);
  d_.WGRCOL(0);
  d_.WMOVEW(1, bottom);
  d_.WLINEW(1, top);
  d_.WLINEW(npts, top);
  d_.WGRCOL(15);
  d_.WLINEW(npts, bottom);
  d_.WLINEW(1, bottom);

  // Trace: the skipped beginning and end red, the points in use white.
  auto y = [&](int32_t i) { return static_cast<double>(std::clamp(IWORK[i], lo, hi)); };
  d_.WMOVEW(1, y(1));
  d_.WGRCOL(12);
  for (int32_t i = 1; i <= nskb; ++i) d_.WLINEW(i, y(i));
  d_.WGRCOL(15);
  double sum = 0;
  for (int32_t i = nskb + 1; i <= last; ++i) {
    d_.WLINEW(i, y(i));
    sum += y(i);
  }
  d_.WGRCOL(12);
  for (int32_t i = last + 1; i <= npts; ++i) d_.WLINEW(i, y(i));

  // Mean level of the points in use.
  const int32_t divisor = last - nskb - 1 == 0 ? 1 : last - nskb - 1;
  const double mean = sum / divisor;
  d_.WGRCOL(9);
  d_.WMOVEW(nskb + 1, mean);
  d_.WLINEW(last, mean);
  d_.WGRCOL(15);

  CURL_ = nskb;
  CURR_ = last;
  drawn_lo_ = lo;
  drawn_hi_ = hi;
  draw_cursors();

  const int nrows = d_.NROWS();
  const std::string blank(80, ' ');
  d_.WBKCOL(7);
  d_.WTXCOL(0);
  d_.WTXPOS(1, c0_ + 1);
  d_.WTXOUT(fmt::A(kTopRow, 80));
  d_.WTXPOS(2, c0_ + 1);
  d_.WTXOUT(blank);
  d_.WTXPOS(nrows - 1, c0_ + 1);
  d_.WTXOUT(blank);
  bottom_row();
  d_.WTXCOL(15);
  d_.WBKCOL(12);
  d_.WTXPOS(nrows - 1, c0_ + 2);
  d_.WTXOUT("n.tau " + fmt::I(ps_.NTAU, 6));
  d_.WTXCOL(0);
  d_.WBKCOL(7);
  if (hi == 1 && lo == -1) {
    d_.WTXPOS(nrows / 4, c0_ + 11);
    d_.WTXOUT(kWarning);
  }
  moved_ = false;
}

void SingleInterferogram::measure_range() {
  const PointRange range =
      range_of_points_in_use(st_.IWORK.data(), std::clamp(st_.NPTS, 0, MAXPTS), st_.NSKB, st_.NSKE);
  v_.IMIN = range.IMIN;
  v_.IMAX = range.IMAX;
  v_.measured = true;
}

void SingleInterferogram::draw_cursors() {
  d_.WWMODE(4);
  d_.WGRCOL(14);
  d_.WLSTYLE(0x3333);
  for (double x : {CURL_, CURR_}) {
    d_.WMOVEW(x, drawn_hi_);
    d_.WLINEW(x, drawn_lo_);
  }
  d_.WWMODE(3);
  d_.WLSTYLE(0xFFFF);
}

std::string SingleInterferogram::in_use() const {
  // The points the transform takes: the cutoffs, not the cursors' fractional positions.
  const int32_t l = st_.NSKB, r = std::clamp(st_.NPTS, 0, MAXPTS) - st_.NSKE;
  return "in use:" + fmt::I(l, 5) + "," + fmt::I(r, 4) + " ->" +
         fmt::F(static_cast<float>(r - l) * (st_.XSTEP * 1e6f), 5, 2) + "us";
}

void SingleInterferogram::bottom_row() {
  const float R = static_cast<float>(static_cast<double>(v_.IMAX) - v_.IMIN);
  // Millivolts per average; a record of no averages has none (no unit after "n/a").
  const int32_t naver = st_.NAVERK[slot_];
  const std::string mv = per_average_field(R * st_.YSTEP * 1000.0f, naver, 9, 2);
  const std::string row = " Yrange " + mv + (naver > 0 ? "mV" : "  ") + "         " +
                          fmt::F(st_.XSTEP * 1e6f, 5, 2) + "us/pt" + fmt::X(14) + in_use();
  d_.WBKCOL(7);
  d_.WTXCOL(0);
  d_.WTXPOS(d_.NROWS(), c0_ + 1);
  d_.WTXOUT(fmt::A(row, 79));
}

void SingleInterferogram::place_left(double target) {
  CURL_ = std::max(0.0, target);
  // One step short of the right cursor, and never before the first point.
  if (CURL_ >= CURR_) CURL_ = std::max(0.0, CURR_ - static_cast<double>(v_.CSTEP));
  st_.NSKB = truncated(CURL_);
}

void SingleInterferogram::place_right(double target) {
  const double npts = std::clamp(st_.NPTS, 0, MAXPTS);
  CURR_ = std::min(npts, target);
  // One step beyond the left cursor, and never past the last point.
  if (CURR_ <= CURL_) CURR_ = std::min(npts, CURL_ + static_cast<double>(v_.CSTEP));
  st_.NSKE = truncated(npts - CURR_);
}

void SingleInterferogram::move_cursor(char which, bool fast) {
  const double step = fast ? static_cast<double>(8.0f * v_.CSTEP) : v_.CSTEP;
  draw_cursors();
  switch (which) {
    case 'A':
      place_left(CURL_ - step);
      break;
    case 'S':
      place_left(CURL_ + step);
      break;
    case 'K':
      place_right(CURR_ - step);
      break;
    default:  // 'L'
      place_right(CURR_ + step);
      break;
  }
  moved_ = true;
  draw_cursors();
  // The range and the points in use follow the cutoffs at once.
  measure_range();
  bottom_row();
}

void SingleInterferogram::pointer(const Pointer& p) {
  if (p.kind != Pointer::Kind::kDrag) return;
  const PlotAxis a = plot_axis(d_, 1, std::clamp(st_.NPTS, 0, MAXPTS));
  if (p.first) {
    // The nearer cursor within reach of where the button went down.
    dragged_ = 0;
    if (!plot_rect(d_).contains(p.x0, p.y0)) return;
    const int to_left = std::abs(a.pixel(CURL_) - p.x0);
    const int to_right = std::abs(a.pixel(CURR_) - p.x0);
    if (std::min(to_left, to_right) > kNearCursor) return;
    dragged_ = to_left < to_right || (to_left == to_right && p.x0 <= a.pixel(CURL_)) ? 'L' : 'R';
  }
  if (dragged_ == 0) return;
  // Whole points: the point drawn at the pointer's column.
  const double target = static_cast<double>(fmt::nint(a.at(p.x)));
  draw_cursors();
  if (dragged_ == 'L') {
    place_left(target);
  } else {
    place_right(target);
  }
  moved_ = true;
  draw_cursors();
  measure_range();
  bottom_row();
  if (p.last) dragged_ = 0;
}

bool SingleInterferogram::key(int k) {
  if (k == kEnter) {
    // The row above the last lies partly outside the FFT screen's plot: clear it here.
    d_.WBKCOL(7);
    d_.WTXCOL(0);
    d_.WTXPOS(d_.NROWS() - 1, c0_ + 1);
    d_.WTXOUT(std::string(80, ' '));
    recalculate();
    return false;
  }
  if (k == kPictureKey) {
    save_picture(d_, ps_.DIRNAM, st_.FILNAM[position_] + ".int.png");
    return true;
  }
  if (k <= 0 || k > 255) return true;  // extended keys, ESC and the like are ignored
  const bool fast = std::isupper(k) != 0;
  const int u = std::toupper(k);
  switch (u) {
    case 'A':
    case 'S':
    case 'K':
    case 'L':
      move_cursor(static_cast<char>(u), fast);
      return true;
    case '+':
    case '=':
    case '-':
    case '_': {
      const float step = v_.CSTEP * ((u == '+' || u == '=') ? 5.0f : 0.2f);
      // The step stays a usable number: never 0 (the cursors would stop) nor infinite.
      if (step > 0 && std::isfinite(step)) v_.CSTEP = step;
      return true;
    }
    case 'B':
      background_dialog();
      break;
    case 'N':
      decay_dialog(
          d_, [this] { clear_text_window(d_); }, st_, ps_.NTAU);
      break;
    case 'R':
      st_.restore_IWORK();
      ps_.NTAU = 0;
      break;
    case 'U':
      dump_interferogram(d_, ps_, position_);
      break;
    case 'H':
      help();
      break;
    default:
      return true;  // other keys are ignored
  }
  redraw();
  return true;
}

void SingleInterferogram::background_dialog() {
  const std::string five(5, ' ');
  long long N = 0;
  for (;;) {
    clear_text_window(d_);
    std::string t =
        " \n_____B A C K G R O U N D   S U B T R A C T I O N" + std::string(32, '_') + "\n\n\n";
    t += five + "This option is equivalent to a high-pass filter and allows removal\n";
    t += five + "of unwanted low-frequency fluctuations.  The baseline is defined \n";
    t += five + "by triple least-squares smoothing.\n\n";
    t += five + "If the decay rate is also to be modified this should be done only\n";
    t += five + "after background subtraction on the original interferogram.\n\n\n";
    t += five + "Number of points in the interferogram " + std::string(18, '.') +
         fmt::I(st_.NPTS, 5) + "\n";
    t += five + "Number of points (>3 and odd) in smoothing interval ....   ";
    d_.write(t);
    d_.WCURSOR(1);
    std::string line;
    const bool entered = d_.read_answer(&line);
    d_.WCURSOR(0);
    if (!entered) return;  // ESC: the record stays as it is
    std::vector<long long> f;
    if (!fmt::read_int_fields(line, kSmoothField, 1, &f)) continue;
    N = f[0];
    if (N == 0) return;  // also an empty answer
    if (N % 2 != 0 && N >= kMinSmooth && N <= kMaxSmooth) break;
  }
  d_.write(" \n\n S U B T R A C T I N G\n\n");
  // The baseline is always taken from the record as read; a decay weighting in force is
  // applied again afterwards, so that the n.tau shown stays true of the record.
  st_.restore_IWORK();
  BAKSUB(st_, static_cast<int>(N));
  apply_decay(st_, ps_.NTAU);
}

void SingleInterferogram::help() {
  clear_text_window(d_);
  d_.write(kHelp);
  d_.WCURSOR(1);
  wait_for_enter(d_);
  d_.WCURSOR(0);
  clear_text_window(d_);
}

void SingleInterferogram::recalculate() {
  if (moved_) {
    const double npts = std::clamp(st_.NPTS, 0, MAXPTS);
    st_.NSKB = truncated(CURL_);
    st_.NSKE = truncated(npts - CURR_);
  }
  recalculated_ = follow_working_record(ps_, d_);
}

}  // namespace torve
