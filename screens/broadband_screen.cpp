#include "screens/broadband_screen.hpp"

#include <algorithm>
#include <cmath>

#include "core/fmt.hpp"
#include "output/line_list.hpp"
#include "output/picture.hpp"
#include "output/synthetic_spectrum.hpp"
#include "screens/catalogue_screen.hpp"
#include "screens/open_spectrum.hpp"
#include "screens/scale.hpp"
#include "screens/screen_common.hpp"

namespace torve {
namespace {

// Zooming in stops at a window of this many point spacings.
constexpr double kNarrowestPoints = 4;
// Height of the ticks of catalogued lines above the bottom of the plot, in YUNIT.
constexpr double kCatalogueTick = 12;
// Frequencies closer than this (MHz) are the same catalogued line for > and <.
constexpr double kSameLine = 1e-7;

const char* const kHelp[] = {
    " ",
    "_____B R O A D B A N D  screen commands_________________________________________",
    "",
    "          W/Z  - change vertical scaling",
    "          Q/E  - change horizontal scaling",
    "          A/S  - shift spectrum left/right",
    "        K/L/,  - move marker left/right/centre",
    "   caps on/off - fast/slow change in the above",
    "",
    "            F  - new centre frequency / width of display window",
    "            R  - the whole synthetic spectrum, vertical scale anew",
    "          < >  - marker to the previous / next catalogued line (green ticks)",
    "            G  - the scan whose pump frequency is nearest the marker, on the",
    "                 FFT screen centred on the marker (ENTER or ESC there: back)",
    "       ctrl P  - picture of the window: syntspec_torve.png",
    "",
    "            O  - frequency of peak nearest the marker",
    "            9  - use marker frequency as line frequency",
    "            0  - change height cutoff for peak measurement",
    "            =  - mean frequency of last two measured peaks",
    "            -  - intensity weighted mean frequency of last two measured peaks",
    "            M  - list of the measured lines",
    " <ENTER>,<ESC> - back to where this screen was opened",
    "",
    "  mouse: click - marker there,  double click - and O,  right click - and 9,",
    "         wheel - Q/E around the pointer,  shift+wheel - W/Z,  drag - A/S",
    "",
    "                 Press ENTER to exit this HELP screen  ",
};

// A value of this screen: the synthetic spectrum's intensities span many decades.
std::string value_field(double v) { return fmt::E(v, 11, 4); }

// The frequency of a result row at the column where the FFT screen shows it.
std::string result_row(std::string_view what, double f) {
  return fmt::X(10) + "<-" + std::string(what) + "->" + fmt::X(12) + "   f=" + fmt::F(f, 10, 4);
}

}  // namespace

void take_synthesis(ProgramState& ps, const SynthesisOutcome& done) {
  BroadbandState& b = ps.broadband;
  const SynthesisState& sy = ps.synth;
  const int64_t n = std::clamp<int64_t>(sy.NSYN, 0, MAXSYN);
  const bool same_grid = b.made && b.SF0 == sy.SF0 && b.SDF == sy.SDF && b.NSYN == n;
  b.made = n >= 1;
  b.SF0 = sy.SF0;
  b.SDF = sy.SDF;
  b.NSYN = n;
  b.SMODE = ps.SMODE;
  b.used = done.used;
  b.extremes.build(sy.SYN.data(), n);
  if (same_grid || n < 1) return;
  // A new grid: the whole span, the marker on the strongest point.
  MarkedWindow& v = b.view;
  v.XLEFT = b.SF0;
  v.XRIGHT = b.SF0 + static_cast<double>(n - 1) * b.SDF;
  int64_t top = 1;
  for (int64_t k = 2; k <= n; ++k) {
    if (sy.SYN[static_cast<size_t>(k)] > sy.SYN[static_cast<size_t>(top)]) top = k;
  }
  v.XMARK = b.SF0 + static_cast<double>(top - 1) * b.SDF;
  v.XMEM = 0;
}

BroadbandScreen::BroadbandScreen(ProgramState& ps, Display& d)
    : MarkerPlotScreen(ps, d, ps.broadband.view, ps.broadband, ps.broadband.peak),
      b_(ps.broadband),
      syn_(ps.synth.SYN) {}

WindowLimits BroadbandScreen::limits() const {
  const double span = last() - first();
  return WindowLimits{first(), last(), std::min(kNarrowestPoints * b_.SDF, span)};
}

int64_t BroadbandScreen::first_point_from(double f) const {
  const double q = std::ceil((f - b_.SF0) / b_.SDF) + 1;
  int64_t k =
      q < 1 ? 1 : (q > static_cast<double>(b_.NSYN) ? b_.NSYN + 1 : static_cast<int64_t>(q));
  // The division may land one point off: the frequencies themselves decide.
  while (k > 1 && frequency(k - 1) >= f) --k;
  while (k <= b_.NSYN && frequency(k) < f) ++k;
  return k;
}

int64_t BroadbandScreen::first_point_at_column(const PlotAxis& a, int px) const {
  // Column px begins half a column left of its middle; the drawing's own rounding decides.
  int64_t k = first_point_from(a.at(px) - 0.5 * a.per_pixel());
  while (k > 1 && a.pixel(frequency(k - 1)) >= px) --k;
  while (k <= b_.NSYN && a.pixel(frequency(k)) < px) ++k;
  return k;
}

double BroadbandScreen::plotted(double v) const {
  return std::max(0.0, std::min(v, static_cast<double>(YTOP_)));
}

void BroadbandScreen::rescale() {
  // The largest value in the window, as the FFT screen scales its spectrum.
  float vmax = 1e-20f;
  const int64_t lo = first_point_from(v_.XLEFT);
  const int64_t hi = first_point_from(std::nextafter(v_.XRIGHT, HUGE_VAL)) - 1;
  if (lo <= hi)
    vmax = std::max(vmax, static_cast<float>(b_.extremes.range(syn_.data(), lo, hi).max));
  b_.VMAX = vmax;
  b_.VMIN = 0;
  b_.VAUTO = vmax;
  set_vertical();
}

void BroadbandScreen::full_redraw() { redraw(Then::kFull); }

void BroadbandScreen::draw_columns() {
  // Each pixel column shows the least and greatest value of the points drawn there; a line
  // joins the last point of a column to the first of the next column that holds points,
  // and the points just beyond the window join the trace to its edges.
  const PlotAxis a = axis();
  const int64_t n = b_.NSYN;
  int64_t lo = first_point_at_column(a, a.px_left);
  bool joined = lo > 1;
  double jx = 0, jy = 0;
  if (joined) {
    jx = frequency(lo - 1);
    jy = plotted(value(lo - 1));
  }
  for (int px = a.px_left; px <= a.px_right && lo <= n; ++px) {
    const int64_t next = first_point_at_column(a, px + 1);
    if (next == lo) continue;  // no point in this column
    const int64_t hi = next - 1;
    const double x = a.at(px);
    if (joined) {
      d_.WMOVEW(jx, jy);
      d_.WLINEW(x, plotted(value(lo)));
    }
    const Extremes e = b_.extremes.range(syn_.data(), lo, hi);
    d_.WMOVEW(x, plotted(e.min));
    d_.WLINEW(x, plotted(e.max));
    joined = true;
    jx = x;
    jy = plotted(value(hi));
    lo = next;
  }
  if (joined && lo <= n) {
    d_.WMOVEW(jx, jy);
    d_.WLINEW(frequency(lo), plotted(value(lo)));
  }
}

void BroadbandScreen::draw_trace() {
  draw_columns();
  // The lines of the last catalogue, as short ticks standing on the bottom of the plot.
  draw_catalogue_ticks(d_, ps_.catalogue.last, v_.XLEFT, v_.XRIGHT, YBOT_,
                       YBOT_ + kCatalogueTick * YUNIT_);
}

void BroadbandScreen::draw_axis() { MARSCA(d_, ps_.plot, v_.XLEFT, v_.XRIGHT, 0, 0); }

void BroadbandScreen::status_text() {
  d_.WBKCOL(7);
  d_.WTXCOL(0);
  const int64_t k = std::clamp<int64_t>(
      static_cast<int64_t>(fmt::nint((v_.XMARK - b_.SF0) / b_.SDF)) + 1, 1, b_.NSYN);
  const std::string row1 = " marker   --> f=" + fmt::F(v_.XMARK, 10, 4) + " MHz" + fmt::X(37) +
                           "Y:" + value_field(value(k));
  d_.WTXPOS(1, c0_ + 1);
  d_.WTXOUT(fmt::A(row1, 80));
  blank_row2();
  d_.WTXCOL(3);
  d_.WTXPOS(2, c0_ + 67);
  d_.WTXOUT(fmt::I(b_.used, 5) + (b_.used == 1 ? " spectrum" : " spectra"));

  d_.WTXCOL(0);
  const std::string bottom = fmt::X(4) + value_field(b_.VMAX - b_.VMIN) + " <- Y_range X_range ->" +
                             fmt::F(width(), 10, 4) + " MHz";
  d_.WTXPOS(d_.NROWS(), c0_ + 1);
  d_.WTXOUT(fmt::A(bottom, 79));
  d_.WTXPOS(d_.NROWS(), c0_ + 72);
  d_.WTXOUT("H = help");
  d_.WTXCOL(12);
  d_.WTXPOS(d_.NROWS(), c0_ + 53);
  d_.WTXOUT(kSyntheticSpectrumName);  // 18 characters, up to column 70
  d_.WTXCOL(15);
  d_.WBKCOL(12);
  d_.WTXPOS(d_.NROWS(), c0_ + 2);
  d_.WTXOUT(smode_label(b_.SMODE));
  d_.WTXCOL(0);
  d_.WBKCOL(7);
}

void BroadbandScreen::run(const std::string& note) {
  clear_text_window(d_);
  clamp_window(v_, limits());
  if (!(width() > 0)) {
    v_.XLEFT = first();
    v_.XRIGHT = last();
  }
  full_redraw();
  if (!note.empty()) d_.show_until_next_input(2, c0_ + 1, fmt::A(note, 80), 0, 7);
  while (next_input(d_, *this)) {
  }
}

BroadbandScreen::Then BroadbandScreen::own_key(int u) {
  switch (u) {
    case 'G':
      return go_to_scan();
    case '>':
      return catalogued_line(true);
    case '<':
      return catalogued_line(false);
    default:
      return Then::kNextKey;  // other keys are ignored
  }
}

BroadbandScreen::Then BroadbandScreen::restore() {
  v_.XLEFT = first();
  v_.XRIGHT = last();
  clamp_window(v_, limits());
  // The whole window anew, with the scale of the whole span.
  clear_text_window(d_);
  return Then::kFull;
}

BroadbandScreen::Then BroadbandScreen::frequency_dialog() {
  const double W = width();
  const WindowAnswer a = window_dialog(d_, (v_.XLEFT + v_.XRIGHT) / 2, W, first(), last());
  if (a.kind == WindowAnswer::Kind::kCentre) {
    v_.XLEFT = a.mhz - W / 2;
    v_.XRIGHT = a.mhz + W / 2;
  } else if (a.kind == WindowAnswer::Kind::kWidth) {
    v_.XLEFT = v_.XMARK - a.mhz / 2;
    v_.XRIGHT = v_.XMARK + a.mhz / 2;
  }
  if (a.kind != WindowAnswer::Kind::kNone) {
    // A window wider than the data shows all of it; one beyond an end is shifted back.
    const WindowLimits l = limits();
    const double w = std::max(std::min(width(), l.hi - l.lo), l.narrowest);
    if (v_.XLEFT < l.lo) v_.XLEFT = l.lo;
    if (v_.XLEFT + w > l.hi) v_.XLEFT = l.hi - w;
    v_.XRIGHT = v_.XLEFT + w;
    if (v_.XMARK < v_.XLEFT || v_.XMARK > v_.XRIGHT) v_.XMARK = (v_.XLEFT + v_.XRIGHT) / 2;
  }
  return Then::kRedraw;
}

std::span<const char* const> BroadbandScreen::help_rows() const { return kHelp; }

BroadbandScreen::Then BroadbandScreen::measure() {
  PointArray<double> points;
  points.values = syn_.data();
  points.n = static_cast<int>(b_.NSYN);
  points.spacing = b_.SDF;
  points.origin = b_.SF0;
  const BasicPeakResult<double> r =
      bisector_fit(b_.work, points, v_.XMARK, static_cast<double>(ps_.peak.QCUT));
  // The history keeps positions in kHz from the first point, and frequencies plus 30 MHz
  // as the FFT screen keeps them.
  push_peak(b_.peak, (r.FLINE - b_.SF0) * 1000.0, r.FLINE + 30.0, static_cast<float>(r.HPK),
            r.edge || r.flat);
  const std::string row1 = result_row("peak", r.FLINE) + "  (Er.fit=" + fmt::F(r.FERR * 1e6, 6, 1) +
                           ")     Y:" + value_field(r.HPK);
  return show_peak(r, row1, fwhh_row2((r.FHHI - r.FHLO) * 1000.0),
                   broadband_peak_entry(r, kSyntheticSpectrumName));
}

BroadbandScreen::Then BroadbandScreen::marker_as_line() {
  const double f = v_.XMARK;
  push_line_position(b_.peak, (f - b_.SF0) * 1000.0, f + 30.0);
  d_.WBKCOL(7);
  d_.WTXCOL(1);
  d_.WTXPOS(1, c0_ + 1);
  d_.WTXOUT(fmt::A(result_row("peak", f), 80));
  LineEntry e;
  e.kind = LineEntry::Kind::kMarker;
  e.line = f;
  return show_marked_line(f, broadband_entry(e, kSyntheticSpectrumName));
}

std::string BroadbandScreen::mean_row(const PeakMean& m) const {
  return result_row("mean", m.fbar - 30.0) + "   splitting" + fmt::F(m.split, 7, 4) + " MHz";
}

LineEntry BroadbandScreen::mean_line(const PeakMean& m) const {
  // The synthetic spectrum has no pump frequency of its own.
  const double nan = std::nan("");
  return broadband_entry(mean_entry(m, b_.peak, nan, ""), kSyntheticSpectrumName);
}

std::string BroadbandScreen::picture_name() const { return kBroadbandPicture; }

BroadbandScreen::Then BroadbandScreen::go_to_scan() {
  const SpectrumStore& st = ps_.store;
  if (st.NSPEC < 1) return Then::kNextKey;
  int best = 1;
  for (int p = 2; p <= st.NSPEC; ++p) {
    if (std::fabs(st.FPUMP[p] - v_.XMARK) < std::fabs(st.FPUMP[best] - v_.XMARK)) best = p;
  }
  open_spectrum_at(ps_, d_, best, v_.XMARK);
  return Then::kRedraw;
}

void BroadbandScreen::show_frequency(double f) {
  if (f >= v_.XLEFT && f <= v_.XRIGHT) return;
  const double w = width();
  const double left = f - w / 2;
  shift_window(v_, left - v_.XLEFT, limits());
}

BroadbandScreen::Then BroadbandScreen::catalogued_line(bool next) {
  const std::vector<CatalogueLine>& lines = ps_.catalogue.last.lines;
  const int n = static_cast<int>(lines.size());
  int found = -1;
  for (int i = 0; i < n; ++i) {
    const int j = next ? i : n - 1 - i;
    const double f = lines[static_cast<size_t>(j)].best.freq;
    if (f < first() || f > last()) continue;  // beyond the synthetic spectrum
    if (next ? f > v_.XMARK + kSameLine : f < v_.XMARK - kSameLine) {
      found = j;
      break;
    }
  }
  if (found < 0) {
    const std::string why = !ps_.catalogue.last.searched
                                ? " no line catalogue in this run: key M of the Summary screen"
                            : next ? " no catalogued line above the marker"
                                   : " no catalogued line below the marker";
    d_.show_until_next_input(2, c0_ + 1, fmt::A(why, 80), 0, 7);
    return Then::kNextKey;
  }
  const LineSighting& s = lines[static_cast<size_t>(found)].best;
  const double keep_left = v_.XLEFT;
  draw_marker();
  show_frequency(s.freq);
  v_.XMARK = std::clamp(s.freq, v_.XLEFT, v_.XRIGHT);
  if (v_.XLEFT == keep_left) {
    draw_marker();
    status_text();
  } else {
    window_redraw();
    status_text();
  }
  // Which catalogued line the marker stands on, as the catalogue lists it.
  std::string about = " catalogue " + std::to_string(found + 1) + "/" + std::to_string(n) + ":" +
                      fmt::F(s.freq, 11, 4) + " MHz";
  if (std::isfinite(s.split)) about += "  split" + fmt::F(s.split, 8, 2) + " kHz";
  about += "  SNR" + fmt::F(s.snr, 7, 1) + "  " + ps_.store.FILNAM[s.position];
  d_.WTXCOL(10);
  d_.WTXPOS(2, c0_ + 1);
  d_.WTXOUT(fmt::A(about, 80));
  d_.WTXCOL(0);
  return Then::kNextKey;
}

void broadband_screen(ProgramState& ps, Display& d, const std::string& note) {
  if (!ps.broadband.made) return;
  BroadbandScreen(ps, d).run(note);
}

}  // namespace torve
