/*
 * Shows the transform of one stored record on an IF axis in kHz from 0 to the Nyquist limit, where
 * 30000 kHz is the pump and an IF x stands for FPUMP - 30 + x/1000 MHz. MarkerPlotScreen drives
 * the shared marker, zoom and shift keys and calls back into the overrides here for the limits,
 * the trace, the axis, extra keys, restore and measurements. run() first calls enter(), which
 * loads the weighted record, transforms it (FFTEXE) and builds ps.spec.SPEC (PPSET); after that
 * each key either redraws or rebuilds SPEC first. The window, marker and display mode live in
 * ps.fftview, so they carry over from one visit to the next.
 */
#include "screens/fft_screen.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/fmt.hpp"
#include "output/ascii_dump.hpp"
#include "output/header_listing.hpp"
#include "output/line_list.hpp"
#include "processing/decay.hpp"
#include "processing/display_spectrum.hpp"
#include "processing/fft.hpp"
#include "processing/peak.hpp"
#include "screens/scale.hpp"
#include "screens/screen_common.hpp"
#include "screens/single_interferogram.hpp"

namespace torve {
namespace {

// An IF of 31250 kHz is therefore FPUMP + 1.25 MHz.
constexpr double kPumpIF = 30000.0;  // kHz: the pump frequency on the IF axis
// A window narrower than this (kHz) is not made: zooming in stops there.
constexpr double kMinWidth = 0.001;

// Keys.
constexpr int kTab = 9, kCtrlL = 12, kUp = -72, kDown = -80;

// Known spurious lines, kHz on the IF axis (pump offsets -23.75 .. +13.75 MHz).
constexpr std::array<float, 7> kSpurious = {6250.0f,  12500.0f, 18750.0f, 25000.0f,
                                            31250.0f, 37500.0f, 43750.0f};

// Help rows for the keys handled here and in MarkerPlotScreen.
const char* const kHelp[] = {
    " ",
    "_____F F T  screen commands_____________________________________________________",
    "",
    "",
    "          W/Z  - change vertical scaling",
    "          Q/E  - change horizontal scaling",
    "          A/S  - shift spectrum left/right",
    "        K/L/,  - move marker left/right/centre",
    "   caps on/off - fast/slow change in the above",
    "",
    "      I / TAB  - interferogram screen / acquisition header (TAB is ctrl I)",
    "        T / P  - toggle power-amplitude / show the FFT points",
    "            F  - new centre frequency / width of display window",
    "   N / ctrl P  - change FFT zero filling parameter n / picture of the window",
    "            R  - rescale spectrum to initial conditions",
    "   ctrl L / B  - mark / toggle blanking known spurious lines",
    "          U,Y  - ASCII dump of current FFT: U is for standard FFT,",
    "                 Y scales its highest point to the interferogram's range",
    "                 of the points in use, in mV summed over the averages",
    " <ENTER>,<ESC> - back to the screen the spectrum was opened from",
    "",
    "            O  - frequency of peak nearest the cursor",
    "            9  - use marker frequency as line frequency",
    "            0  - change height cutoff for peak measurement",
    "            =  - mean frequency of last two measured peaks",
    "            -  - intensity weighted mean frequency of last two measured peaks",
    "            M  - list of the measured lines",
    "  mouse: click - marker there,  double click - and O,  right click - and 9,",
    "         wheel - Q/E around the pointer,  shift+wheel - W/Z,  drag - A/S",
    "                 Press ENTER to exit this HELP screen  ",
};

}  // namespace

// position indexes the store's per-spectrum arrays (FPUMP, FILNAM), slot the record's KP entry and
// cutoffs.
FftScreen::FftScreen(ProgramState& ps, Display& d, int position, int slot)
    : MarkerPlotScreen(ps, d, ps.fftview, ps.fftview, ps.peak),
      st_(ps.store),
      fv_(ps.fftview),
      position_(position),
      slot_(slot) {}

void FftScreen::clear_text() { clear_text_window(d_); }

// A BLANK of 0 becomes -1 because 'B' toggles by negation, which would leave 0 unchanged; the same
// goes for a DMODE of 0 and the T cycle.
void FftScreen::enter() {
  DisplaySpectrum& ds = ps_.spec;
  if (ds.BLANK == 0) ds.BLANK = -1;
  load_weighted_record(st_, slot_, ps_.NTAU);
  if (fv_.DMODE == 0) fv_.DMODE = 1;
  // The cursor step of the Single interferogram screen starts afresh with every spectrum.
  ps_.intview.CSTEP = static_cast<float>(st_.NPTS) / 1024.0f;
  // The range last measured on that screen belongs to an earlier visit.
  ps_.intview.measured = false;
  FPUMP_ = st_.FPUMP[position_];

  clear_text();
  ps_.fft.NFCALL = 0;  // every visit starts with the default zero filling
  FFTEXE(ps_.fft, st_, d_);
  PPSET(ds, ps_.fft, fv_.XLEFT, fv_.XRIGHT, fv_.DMODE);
  note_spectrum_source(ps_);

  // Half the sampling rate divided by 1000: an XSTEP of 1e-8 gives 50000, the width the frequency
  // dialog allows.
  FNYQ_ = 0.0005f / st_.XSTEP;
  set_plot_viewport(d_);
}

void FftScreen::full_redraw() {
  // An XMARK of 0 means no window yet: the default is 25000..35000 kHz, pump plus and minus 5 MHz,
  // with the marker on the pump.
  if (fv_.XMARK == 0) {
    fv_.XMARK = kPumpIF;
    fv_.XLEFT = 25000;
    fv_.XRIGHT = 35000;
  }
  // The scale is taken from the largest point inside the window; the floor of 1e-20 keeps the
  // range from being zero, and scale_without_points_ records a window between two points. A kept
  // scale, asked for by refine_noise, holds for one redraw only.
  if (!fv_.keep_scale) {
    const FftState& fs = ps_.fft;
    float vmax = 1e-20f;
    bool any = false;
    for (int i = 1; i <= fs.NSP; ++i) {
      const double x = (i - 1) * fs.DFFT;
      if (x < fv_.XLEFT) continue;
      if (x > fv_.XRIGHT) break;
      vmax = std::max(vmax, ps_.spec.SPEC[static_cast<size_t>(i)]);
      any = true;
    }
    fv_.VMAX = vmax;
    fv_.VMIN = 0;
    fv_.VAUTO = vmax;
    scale_without_points_ = !any;
  }
  fv_.keep_scale = false;
  set_vertical();
}

void FftScreen::draw_trace() {
  // Every spectrum point inside the window, clipped to the plot, drawn from the first as
  // one line through all the others.
  const FftState& fs = ps_.fft;
  const std::vector<float>& SPEC = ps_.spec.SPEC;
  // The points lie in ascending order: those left of the window come first, the first
  // one right of it ends the trace.
  auto x_of = [&](int i) { return (i - 1) * fs.DFFT; };
  auto y_of = [&](int i) {
    return static_cast<double>(std::max(0.0f, std::min(SPEC[static_cast<size_t>(i)], YTOP_)));
  };
  // first..end is half-open: end is the first point right of the window or NSP + 1.
  int first = 1;
  while (first <= fs.NSP && x_of(first) < fv_.XLEFT) ++first;
  int end = first;
  while (end <= fs.NSP && !(x_of(end) > fv_.XRIGHT)) ++end;
  if (first < end) {
    d_.WMOVEW(x_of(first), y_of(first));
    // The first point is the starting position, so only the rest are joined: first 101 and end 151
    // join 49 points. The members keep their capacity from one drawing to the next.
    const size_t count = static_cast<size_t>(end - first - 1);
    trace_x_.resize(count);
    trace_y_.resize(count);
    for (size_t k = 0; k < count; ++k) {
      const int i = first + 1 + static_cast<int>(k);
      trace_x_[k] = x_of(i);
      trace_y_[k] = y_of(i);
    }
    d_.lines_to_w(trace_x_, trace_y_);
  }
}

void FftScreen::draw_axis() {
  // The scale is in absolute MHz: FPUMP 100 and XLEFT 25000 put 95 MHz at the left edge.
  MARSCA(d_, ps_.plot, FPUMP_ - 30 + fv_.XLEFT / 1000, FPUMP_ - 30 + fv_.XRIGHT / 1000, FPUMP_, 30);
  // The pump arrow is drawn only when the pump lies strictly inside the window: a stem from a
  // tenth up the plot and a triangle five pixels to either side.
  if (fv_.XLEFT < kPumpIF && kPumpIF < fv_.XRIGHT) {
    const double px = pixel();
    d_.WGRCOL(11);
    d_.WMOVEW(kPumpIF, YBOT_ + 0.1f * (YTOP_ - YBOT_));
    d_.WLINEW(kPumpIF, YBOT_);
    d_.WLINEW(kPumpIF + 5 * px, YWBOT_);
    d_.WLINEW(kPumpIF - 5 * px, YWBOT_);
    d_.WLINEW(kPumpIF, YBOT_);
  }
}

void FftScreen::status_text() {
  const FftState& fs = ps_.fft;
  d_.WBKCOL(7);
  d_.WTXCOL(0);

  // The point nearest the marker: DFFT 2.5 and XMARK 30001 give round(12000.4) + 1 = 12001. The
  // clamp keeps the index at 1 or above even when NSP is 0.
  int idx = static_cast<int>(fmt::nint(fv_.XMARK / fs.DFFT)) + 1;
  idx = std::clamp(idx, 1, std::max(fs.NSP, 1));
  const float y = ps_.spec.SPEC[static_cast<size_t>(idx)];
  const std::string row1 = fmt::F(fv_.XMARK, 7, 1) +
                           "kHz  --> f-f.p=" + fmt::F(fv_.XMARK / 1000 - 30, 8, 4) +
                           ",  f=" + fmt::F(FPUMP_ + fv_.XMARK / 1000 - 30, 10, 4) + " MHz" +
                           fmt::X(18) + "Y:" + fmt::F(y, 11, 2);
  d_.WTXPOS(1, c0_ + 1);
  d_.WTXOUT(fmt::A(row1, 80));
  blank_row2();

  if (ps_.spec.BLANK == 1) {
    d_.WTXCOL(15);
    d_.WBKCOL(12);
    d_.WTXPOS(1, c0_ + 67);
    d_.WTXOUT("B");
    d_.WTXCOL(0);
    d_.WBKCOL(7);
  }

  // The store's NAVER is reset to the averages of the shown record's slot on each status drawing.
  st_.NAVER = st_.KP[slot_][3];
  d_.WTXCOL(3);
  d_.WTXPOS(2, c0_ + 67);
  d_.WTXOUT(fmt::I(st_.NAVER, 5) + " averages");

  // The hint shows only in mode 3 because refine_noise acts only there.
  if (fv_.DMODE == 3) {
    d_.WTXCOL(13);
    d_.WTXPOS(2, c0_ + 1);
    d_.WTXOUT("---> Use up/down arrows to refine noise subtraction");
  }

  d_.WTXCOL(0);
  // The file name is written over this row at column 56 afterwards.
  const std::string last = " n=" + fmt::I(fs.NFFT, 1) + fmt::X(2) +
                           fmt::F(fv_.VMAX - fv_.VMIN, 12, 2) + "<- Y_range X_range ->" +
                           fmt::F(width(), 8, 2) + " kHz" + fmt::X(20) + "H = help";
  d_.WTXPOS(d_.NROWS(), c0_ + 1);
  d_.WTXOUT(fmt::A(last, 79));
  d_.WTXCOL(12);
  d_.WTXPOS(d_.NROWS(), c0_ + 56);
  d_.WTXOUT(st_.filnam12(position_));

  static const char* const kLabel[] = {"P", "A", "Am"};
  d_.WTXCOL(15);
  d_.WBKCOL(12);
  d_.WTXPOS(d_.NROWS(), c0_ + 5);
  d_.WTXOUT(kLabel[std::clamp(fv_.DMODE, 1, 3) - 1]);
  d_.WTXCOL(0);
  d_.WBKCOL(7);
}

void FftScreen::run() {
  enter();
  redraw(Then::kFull);
  while (next_input(d_, *this)) {
  }
}

void FftScreen::leave() { st_.restore_IWORK(); }

// T asks for a full redraw so the vertical scale is found again for the new mode, while B keeps
// the scale and asks only for kWindow.
FftScreen::Then FftScreen::own_key(int u) {
  switch (u) {
    case 'B':
      ps_.spec.BLANK = -ps_.spec.BLANK;
      PPSET(ps_.spec, ps_.fft, fv_.XLEFT, fv_.XRIGHT, fv_.DMODE);
      return Then::kWindow;
    case 'T':
      fv_.DMODE = fv_.DMODE >= 3 ? 1 : fv_.DMODE + 1;
      PPSET(ps_.spec, ps_.fft, fv_.XLEFT, fv_.XRIGHT, fv_.DMODE);
      return Then::kFull;
    case 'N':
      return zero_filling();
    case 'I':
      // The record itself; the spectrum comes back transformed again when the record or
      // its cutoffs changed there.
      SingleInterferogram(ps_, d_, position_, slot_).run();
      // The interferogram screen may have changed the record or its cutoffs; follow_working_record
      // brings the spectrum into line with them.
      follow_working_record(ps_, d_);
      return Then::kWindow;
    case kTab:
      show_header(d_, ps_, position_, slot_);
      return Then::kRedraw;
    case 'U':
    case 'Y':
      dump_spectrum(d_, ps_, position_, u == 'Y');
      return Then::kRedraw;
    case 'P':
      return mark_points();
    case kCtrlL:
      return mark_spurious();
    case kUp:
      return refine_noise(1.1);
    case kDown:
      return refine_noise(0.9);
    default:
      return Then::kNextKey;  // other keys are ignored
  }
}

void FftScreen::pointer(const Pointer& p) {
  if (!double_clicks_.pass(p)) return;  // the second press of the click that opened us
  MarkerPlotScreen::pointer(p);
}

// The window may not leave 0..FNYQ_ kHz nor shrink below kMinWidth.
WindowLimits FftScreen::limits() const {
  return WindowLimits{0.0, static_cast<double>(FNYQ_), kMinWidth};
}

// VAUTO is the scale full_redraw last found, so a plain restore gets by with kRescale.
FftScreen::Then FftScreen::restore() {
  fv_.VMAX = fv_.VAUTO;
  fv_.VMIN = 0;
  fv_.XLEFT = 25000;
  fv_.XRIGHT = 35000;
  fv_.XMARK = kPumpIF;
  st_.load_cutoffs(slot_);
  // Cutoffs changed on the Single interferogram screen are given up: the spectrum is
  // that of the stored ones again, with its own automatic scale, and the range of the
  // points in use is found anew for them.
  if (follow_working_record(ps_, d_)) {
    ps_.intview.measured = false;
    return Then::kFull;
  }
  return Then::kRescale;
}

// The sign of NFFT and the call counter are put into the form FFTEXE expects of a dialog call;
// SPEC is then rebuilt for the new transform.
FftScreen::Then FftScreen::zero_filling() {
  clear_text();
  FftState& fs = ps_.fft;
  // The dialog form: a non-negative NFFT and a call counter past the default call.
  if (fs.NFFT < 0) fs.NFFT = -fs.NFFT;
  if (fs.NFCALL == 0) fs.NFCALL = 1;
  FFTEXE(fs, st_, d_);
  PPSET(ps_.spec, fs, fv_.XLEFT, fv_.XRIGHT, fv_.DMODE);
  note_spectrum_source(ps_);
  clear_text();
  return Then::kFull;
}

FftScreen::Then FftScreen::frequency_dialog() {
  const double W = width();
  // The window centre is given in MHz and the dialog allows FPUMP-30..FPUMP+20, which is IF
  // 0..50000 kHz.
  const WindowAnswer a = window_dialog(d_, (fv_.XLEFT + fv_.XRIGHT) * 0.0005 - 30 + FPUMP_,
                                       W / 1000, FPUMP_ - 30, FPUMP_ + 20);
  if (a.kind == WindowAnswer::Kind::kCentre) {
    const double centre = (a.mhz + 30 - FPUMP_) * 1000;
    fv_.XLEFT = centre - W / 2;
    fv_.XRIGHT = centre + W / 2;
  } else if (a.kind == WindowAnswer::Kind::kWidth) {
    // A width answer centres on the marker: 2 MHz gives XMARK plus and minus 1000 kHz.
    fv_.XLEFT = fv_.XMARK - 500 * a.mhz;
    fv_.XRIGHT = fv_.XMARK + 500 * a.mhz;
  }
  if (a.kind != WindowAnswer::Kind::kNone) {
    if (fv_.XMARK < fv_.XLEFT || fv_.XMARK > fv_.XRIGHT) fv_.XMARK = (fv_.XLEFT + fv_.XRIGHT) / 2;
    fv_.XLEFT = std::max(0.0, fv_.XLEFT);
    fv_.XRIGHT = std::min(50000.0, fv_.XRIGHT);
    // A window emptied by the clamps falls back to 29000..31000, pump plus and minus 1 MHz.
    if (fv_.XLEFT >= fv_.XRIGHT) {
      fv_.XLEFT = 29000;
      fv_.XRIGHT = 31000;
    }
    // The marker always stands inside the window it is drawn in.
    if (fv_.XMARK < fv_.XLEFT || fv_.XMARK > fv_.XRIGHT) fv_.XMARK = (fv_.XLEFT + fv_.XRIGHT) / 2;
  }
  return Then::kRedraw;
}

FftScreen::Then FftScreen::mark_points() {
  const FftState& fs = ps_.fft;
  // Ellipse half sizes in window units, 3.75 pixels wide and 5 pixels high; points above YTOP_ are
  // not marked.
  const double hx = 0.75 * 5 * width() / d_.WIDTH();
  const double hy = 5.0 * fv_.VMAX / d_.HEIGHT();
  d_.WGRCOL(15);
  for (int i = 1; i <= fs.NSP; ++i) {
    const double x = (i - 1) * fs.DFFT;
    if (x < fv_.XLEFT) continue;
    if (x > fv_.XRIGHT) break;
    const float y = ps_.spec.SPEC[static_cast<size_t>(i)];
    if (y > YTOP_) continue;
    d_.WELLIPSE(3, x - hx, y - hy, x + hx, y + hy);
  }
  return Then::kNextKey;
}

FftScreen::Then FftScreen::mark_spurious() {
  d_.WGRCOL(3);
  // Dashed pattern for the marks; solid style and colour 15 are restored, and kNextKey leaves the
  // marks until the next redraw.
  d_.WLSTYLE(0x1F1F);
  for (float x : kSpurious) {
    d_.WMOVEW(x, -0.05f * YTOP_);
    d_.WLINEW(x, 0.95f * YTOP_);
  }
  d_.WGRCOL(15);
  d_.WLSTYLE(0xFFFF);
  return Then::kNextKey;
}

FftScreen::Then FftScreen::measure() {
  // The result goes to show_peak with its two status rows and its line-list entry.
  const PeakResult r = measure_peak(peaks_, ps_.spec, ps_.fft, fv_.XMARK, FPUMP_);
  return show_peak(r, peak_row1(r, FPUMP_), fwhh_row2(r),
                   peak_entry(r, FPUMP_, st_.FILNAM[position_]));
}

FftScreen::Then FftScreen::marker_as_line() {
  const float pos = set_line_from_marker(peaks_, fv_.XMARK, FPUMP_);
  d_.WBKCOL(7);
  d_.WTXCOL(1);
  d_.WTXPOS(1, c0_ + 1);
  d_.WTXOUT(fmt::A(marker_row1(pos, FPUMP_), 80));
  d_.WTXCOL(12);
  d_.WTXPOS(1, c0_ + 51);
  // The pump field is written at column 51 over the row just written.
  d_.WTXOUT(fmt::A(pump_field(FPUMP_), 15));
  return show_marked_line(pos, marker_entry(pos, FPUMP_, st_.FILNAM[position_]));
}

std::string FftScreen::mean_row(const PeakMean& m) const { return mean_row1(m); }

LineEntry FftScreen::mean_line(const PeakMean& m) const {
  return mean_entry(m, peaks_, FPUMP_, st_.FILNAM[position_]);
}

std::span<const char* const> FftScreen::help_rows() const { return kHelp; }

std::string FftScreen::picture_name() const { return st_.FILNAM[position_] + ".fft.png"; }

// Scales the noise estimate by f (two UP presses give 1.21) and rebuilds the modified amplitude,
// keeping the current vertical scale so the change shows against it.
FftScreen::Then FftScreen::refine_noise(double f) {
  if (fv_.DMODE != 3) return Then::kNextKey;
  ps_.spec.PNOISE *= f;
  refine_modified_amplitude(ps_.spec, ps_.fft);
  fv_.keep_scale = true;
  return Then::kFull;
}

// Entry point: the screen runs on one record and returns on ENTER or ESC.
void LOOKSP(ProgramState& ps, Display& d, int position, int slot) {
  FftScreen(ps, d, position, slot).run();
}

}  // namespace torve
