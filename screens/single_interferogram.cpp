#include "screens/single_interferogram.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "core/fmt.hpp"
#include "output/ascii_dump.hpp"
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

bool SingleInterferogram::run() {
  redraw();
  bool recalculated = false;
  for (;;) {
    d_.WCURSOR(0);
    const int k = d_.INKEY();
    if (k == kEnter) recalculated = moved_;
    if (!key(k)) return recalculated;
  }
}

void SingleInterferogram::redraw() {
  const int32_t npts = std::clamp(st_.NPTS, 0, MAXPTS);
  const int32_t* IWORK = st_.IWORK.data();
  drawing_cutoffs(npts, &st_.NSKB, &st_.NSKE);
  const int32_t nskb = st_.NSKB;
  const int32_t last = npts - st_.NSKE;  // last point in use

  const PointRange range = range_of_points_in_use(IWORK, npts, nskb, st_.NSKE);
  const int32_t lo = range.IMIN, hi = range.IMAX;
  v_.IMIN = lo;
  v_.IMAX = hi;
  v_.measured = true;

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
  // Millivolts per average; a record of no averages has none (no unit after "n/a").
  const int32_t naver = st_.NAVERK[slot_];
  const std::string mv = per_average_field(R * st_.YSTEP * 1000.0f, naver, 9, 2);
  const std::string bottom_row = " Yrange " + mv + (naver > 0 ? "mV" : "  ") + "         " +
                                 fmt::F(st_.XSTEP * 1e6f, 5, 2) + "us/pt" + fmt::X(14) + in_use();
  d_.WTXPOS(nrows, c0_ + 1);
  d_.WTXOUT(fmt::A(bottom_row, 79));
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

void SingleInterferogram::draw_cursors() {
  d_.WWMODE(4);
  d_.WGRCOL(14);
  d_.WLSTYLE(0x3333);
  for (double x : {CURL_, CURR_}) {
    d_.WMOVEW(x, v_.IMAX);
    d_.WLINEW(x, v_.IMIN);
  }
  d_.WWMODE(3);
  d_.WLSTYLE(0xFFFF);
}

std::string SingleInterferogram::in_use() const {
  const long long l = fmt::nint(CURL_), r = fmt::nint(CURR_);
  return "in use:" + fmt::I(l, 5) + "," + fmt::I(r, 4) + " ->" +
         fmt::F(static_cast<float>(r - l) * (st_.XSTEP * 1e6f), 5, 2) + "us";
}

void SingleInterferogram::write_in_use() {
  d_.WBKCOL(7);
  d_.WTXCOL(0);
  d_.WTXPOS(d_.NROWS(), c0_ + 53);
  d_.WTXOUT(in_use());
}

void SingleInterferogram::move_cursor(char which, bool fast) {
  const double npts = std::clamp(st_.NPTS, 0, MAXPTS);
  const double CSTEP = v_.CSTEP;
  const double step = fast ? static_cast<double>(8.0f * v_.CSTEP) : CSTEP;
  draw_cursors();
  switch (which) {
    case 'A':
      CURL_ = std::max(0.0, CURL_ - step);
      st_.NSKB = truncated(CURL_);
      break;
    case 'S':
      CURL_ += step;
      // One step short of the right cursor, and never before the first point.
      if (CURL_ >= CURR_) CURL_ = std::max(0.0, CURR_ - CSTEP);
      st_.NSKB = truncated(CURL_);
      break;
    case 'K':
      CURR_ -= step;
      // One step beyond the left cursor, and never past the last point.
      if (CURR_ <= CURL_) CURR_ = std::min(npts, CURL_ + CSTEP);
      st_.NSKE = truncated(npts - CURR_);
      break;
    default:  // 'L'
      CURR_ = std::min(npts, CURR_ + step);
      st_.NSKE = truncated(npts - CURR_);
      break;
  }
  moved_ = true;
  draw_cursors();
  write_in_use();
}

bool SingleInterferogram::key(int k) {
  if (k == kEnter) {
    // The row above the last lies partly outside the FFT screen's plot: clear it here.
    d_.WBKCOL(7);
    d_.WTXCOL(0);
    d_.WTXPOS(d_.NROWS() - 1, c0_ + 1);
    d_.WTXOUT(std::string(80, ' '));
    if (moved_) recalculate();
    return false;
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
  // The baseline is always taken from the record as read.
  st_.restore_IWORK();
  BAKSUB(st_, static_cast<int>(N));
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
  const double npts = std::clamp(st_.NPTS, 0, MAXPTS);
  st_.NSKB = truncated(CURL_);
  st_.NSKE = truncated(npts - CURR_);
  d_.WBKCOL(7);
  d_.WTXCOL(0);
  d_.WTXPOS(1, c0_ + 1);
  d_.WTXOUT(kRecalculating);
  // The silent form with the same n (n = 0 included, which a negated NFFT cannot ask for).
  FftState& fs = ps_.fft;
  FFTEXE_silent(fs, st_, fs.NFFT);
  const FftView& fv = ps_.fftview;
  PPSET(ps_.spec, fs, fv.XLEFT, fv.XRIGHT, fv.DMODE);
}

}  // namespace torve
