#include "screens/fft_screen.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <utility>
#include <vector>

#include "core/fmt.hpp"
#include "output/ascii_dump.hpp"
#include "output/header_listing.hpp"
#include "output/line_list.hpp"
#include "output/picture.hpp"
#include "processing/decay.hpp"
#include "processing/display_spectrum.hpp"
#include "processing/fft.hpp"
#include "processing/peak.hpp"
#include "screens/intensity_zoom.hpp"
#include "screens/marker_plot.hpp"
#include "screens/scale.hpp"
#include "screens/screen_common.hpp"
#include "screens/single_interferogram.hpp"

namespace torve {
namespace {

constexpr double kPumpIF = 30000.0;  // kHz: the pump frequency on the IF axis
// A window narrower than this (kHz) is not made: zooming in stops there.
constexpr double kMinWidth = 0.001;

// Keys.
constexpr int kEnter = 13, kEsc = 27, kTab = 9, kCtrlL = 12, kUp = -72, kDown = -80;

// Known spurious lines, kHz on the IF axis (pump offsets -23.75 .. +13.75 MHz).
constexpr std::array<float, 7> kSpurious = {6250.0f,  12500.0f, 18750.0f, 25000.0f,
                                            31250.0f, 37500.0f, 43750.0f};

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

FftScreen::FftScreen(ProgramState& ps, Display& d, int position, int slot)
    : ps_(ps),
      d_(d),
      st_(ps.store),
      v_(ps.fftview),
      position_(position),
      slot_(slot),
      row2_(80, ' ') {
  c0_ = (d.NCOLS() - 80) / 2;
}

double FftScreen::pixel() const { return width() / d_.WIDTH(); }

void FftScreen::set_viewport() { set_plot_viewport(d_); }

void FftScreen::clear_text() { clear_text_window(d_); }

void FftScreen::enter() {
  DisplaySpectrum& ds = ps_.spec;
  if (ds.BLANK == 0) ds.BLANK = -1;
  load_weighted_record(st_, slot_, ps_.NTAU);
  if (v_.DMODE == 0) v_.DMODE = 1;
  // The cursor step of the Single interferogram screen starts afresh with every spectrum.
  ps_.intview.CSTEP = static_cast<float>(st_.NPTS) / 1024.0f;
  // The range last measured on that screen belongs to an earlier visit.
  ps_.intview.measured = false;
  FPUMP_ = st_.FPUMP[position_];

  clear_text();
  ps_.fft.NFCALL = 0;  // every visit starts with the default zero filling
  FFTEXE(ps_.fft, st_, d_);
  PPSET(ds, ps_.fft, v_.XLEFT, v_.XRIGHT, v_.DMODE);
  note_spectrum_source(ps_);

  FNYQ_ = 0.0005f / st_.XSTEP;
  row2_.assign(80, ' ');
  set_viewport();
}

void FftScreen::set_vertical() {
  const float R = v_.VMAX - v_.VMIN;
  YTOP_ = v_.VMAX + 0.1f * R;
  YBOT_ = v_.VMIN - 0.1f * R;
  YUNIT_ = 0.002f * (YTOP_ - YBOT_);
  YWBOT_ = YBOT_ - 13.0f * YUNIT_;
}

void FftScreen::full_redraw() {
  if (v_.XMARK == 0) {
    v_.XMARK = kPumpIF;
    v_.XLEFT = 25000;
    v_.XRIGHT = 35000;
  }
  if (!v_.keep_scale) {
    const FftState& fs = ps_.fft;
    float vmax = 1e-20f;
    bool any = false;
    for (int i = 1; i <= fs.NSP; ++i) {
      const double x = (i - 1) * fs.DFFT;
      if (x < v_.XLEFT) continue;
      if (x > v_.XRIGHT) break;
      vmax = std::max(vmax, ps_.spec.SPEC[static_cast<size_t>(i)]);
      any = true;
    }
    v_.VMAX = vmax;
    v_.VMIN = 0;
    v_.VAUTO = vmax;
    scale_without_points_ = !any;
  }
  v_.keep_scale = false;
  set_vertical();
}

void FftScreen::draw_marker() {
  d_.WWMODE(4);
  d_.WGRCOL(14);
  d_.WLSTYLE(0x3333);
  d_.WMOVEW(v_.XMARK, YTOP_);
  d_.WLINEW(v_.XMARK, YBOT_);
  d_.WWMODE(3);
  d_.WLSTYLE(0xFFFF);
}

void FftScreen::window_redraw() {
  set_viewport();
  d_.WWINDOW(true, v_.XLEFT, YWBOT_, v_.XRIGHT, YTOP_);
  const double px = pixel();

  d_.WGRCOL(15);
  d_.WBKCOL(1);
  d_.WCLEAR(1);
  d_.WGRCOL(0);
  d_.WMOVEW(v_.XLEFT, YBOT_);
  d_.WLINEW(v_.XLEFT, YTOP_);
  d_.WLINEW(v_.XRIGHT, YTOP_);
  d_.WGRCOL(15);
  d_.WLINEW(v_.XRIGHT, YBOT_);
  d_.WLINEW(v_.XLEFT, YBOT_);

  // The trace: every spectrum point inside the window, clipped to the plot, drawn from
  // the first as one line through all the others.
  const FftState& fs = ps_.fft;
  const std::vector<float>& SPEC = ps_.spec.SPEC;
  // The points lie in ascending order: those left of the window come first, the first
  // one right of it ends the trace.
  auto x_of = [&](int i) { return (i - 1) * fs.DFFT; };
  auto y_of = [&](int i) {
    return static_cast<double>(std::max(0.0f, std::min(SPEC[static_cast<size_t>(i)], YTOP_)));
  };
  int first = 1;
  while (first <= fs.NSP && x_of(first) < v_.XLEFT) ++first;
  int end = first;
  while (end <= fs.NSP && !(x_of(end) > v_.XRIGHT)) ++end;
  if (first < end) {
    d_.WMOVEW(x_of(first), y_of(first));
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

  ps_.plot.YBOT = YBOT_;
  ps_.plot.YUNIT = YUNIT_;
  ps_.plot.YTICK = YBOT_;
  MARSCA(d_, ps_.plot, FPUMP_ - 30 + v_.XLEFT / 1000, FPUMP_ - 30 + v_.XRIGHT / 1000, FPUMP_, 30);

  if (v_.XLEFT < kPumpIF && kPumpIF < v_.XRIGHT) {
    d_.WGRCOL(11);
    d_.WMOVEW(kPumpIF, YBOT_ + 0.1f * (YTOP_ - YBOT_));
    d_.WLINEW(kPumpIF, YBOT_);
    d_.WLINEW(kPumpIF + 5 * px, YWBOT_);
    d_.WLINEW(kPumpIF - 5 * px, YWBOT_);
    d_.WLINEW(kPumpIF, YBOT_);
  }
  draw_marker();
  d_.WGRCOL(15);
}

void FftScreen::blank_row2() {
  d_.WTXPOS(2, c0_ + 1);
  d_.WTXOUT(row2_);
}

void FftScreen::status_text() {
  const FftState& fs = ps_.fft;
  d_.WBKCOL(7);
  d_.WTXCOL(0);

  int idx = static_cast<int>(fmt::nint(v_.XMARK / fs.DFFT)) + 1;
  idx = std::clamp(idx, 1, std::max(fs.NSP, 1));
  const float y = ps_.spec.SPEC[static_cast<size_t>(idx)];
  const std::string row1 = fmt::F(v_.XMARK, 7, 1) +
                           "kHz  --> f-f.p=" + fmt::F(v_.XMARK / 1000 - 30, 8, 4) +
                           ",  f=" + fmt::F(FPUMP_ + v_.XMARK / 1000 - 30, 10, 4) + " MHz" +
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

  st_.NAVER = st_.KP[slot_][3];
  d_.WTXCOL(3);
  d_.WTXPOS(2, c0_ + 67);
  d_.WTXOUT(fmt::I(st_.NAVER, 5) + " averages");

  if (v_.DMODE == 3) {
    d_.WTXCOL(13);
    d_.WTXPOS(2, c0_ + 1);
    d_.WTXOUT("---> Use up/down arrows to refine noise subtraction");
  }

  d_.WTXCOL(0);
  const std::string last = " n=" + fmt::I(fs.NFFT, 1) + fmt::X(2) +
                           fmt::F(v_.VMAX - v_.VMIN, 12, 2) + "<- Y_range X_range ->" +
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
  d_.WTXOUT(kLabel[std::clamp(v_.DMODE, 1, 3) - 1]);
  d_.WTXCOL(0);
  d_.WBKCOL(7);
}

void FftScreen::run() {
  enter();
  full_redraw();
  window_redraw();
  status_text();
  for (;;) {
    const Input in = d_.read_input();
    if (!in.is_key) {
      pointer(in.pointer);
    } else if (!key(in.key)) {
      return;
    }
  }
}

bool FftScreen::key(int k) {
  Then then = Then::kNextKey;
  const bool coarse = k > 0 && k < 256 && std::isupper(k) != 0;
  const int u = (k > 0 && k < 256) ? std::toupper(k) : k;
  switch (u) {
    case kEnter:
    case kEsc:
      st_.restore_IWORK();
      return false;
    case 'K':
      then = move_marker(-(coarse ? 8 : 1) * pixel());
      break;
    case 'L':
      then = move_marker((coarse ? 8 : 1) * pixel());
      break;
    case ',':
      then = centre_marker();
      break;
    case 'Q':
      then = widen(coarse);
      break;
    case 'E':
      then = narrow(coarse);
      break;
    case 'A':
      then = shift(-(coarse ? 0.5 : 0.1) * width());
      break;
    case 'S':
      then = shift((coarse ? 0.5 : 0.1) * width());
      break;
    case 'W':
      then = vertical(coarse ? 0.5f : 0.95f, 1);
      break;
    case 'Z':
      then = vertical(coarse ? 2.0f : 1.1f, 2);
      break;
    case 'R':
      then = restore();
      break;
    case 'B':
      ps_.spec.BLANK = -ps_.spec.BLANK;
      PPSET(ps_.spec, ps_.fft, v_.XLEFT, v_.XRIGHT, v_.DMODE);
      then = Then::kWindow;
      break;
    case 'T':
      v_.DMODE = v_.DMODE >= 3 ? 1 : v_.DMODE + 1;
      PPSET(ps_.spec, ps_.fft, v_.XLEFT, v_.XRIGHT, v_.DMODE);
      then = Then::kFull;
      break;
    case 'N':
      then = zero_filling();
      break;
    case 'F':
      then = frequency_dialog();
      break;
    case 'H':
      then = help();
      break;
    case 'I':
      // The record itself; the spectrum comes back transformed again when the record or
      // its cutoffs changed there.
      SingleInterferogram(ps_, d_, position_, slot_).run();
      follow_working_record(ps_, d_);
      then = Then::kWindow;
      break;
    case kTab:
      show_header(d_, ps_, position_, slot_);
      clear_text();
      then = Then::kWindow;
      break;
    case 'U':
    case 'Y':
      dump_spectrum(d_, ps_, position_, u == 'Y');
      clear_text();
      then = Then::kWindow;
      break;
    case 'P':
      then = mark_points();
      break;
    case 'O':
      then = measure();
      break;
    case '0':
    case ')':
      then = cutoff_dialog();
      break;
    case '9':
    case '(':
      then = marker_as_line();
      break;
    case '=':
      then = mean(false);
      break;
    case '-':
      then = mean(true);
      break;
    case kCtrlL:
      then = mark_spurious();
      break;
    case 'M':
      then = line_list();
      break;
    case kPictureKey:
      save_picture(d_, ps_.DIRNAM, st_.FILNAM[position_] + ".fft.png");
      break;
    case kUp:
      then = refine_noise(1.1);
      break;
    case kDown:
      then = refine_noise(0.9);
      break;
    default:
      break;  // other keys are ignored
  }
  redraw(then);
  return true;
}

void FftScreen::redraw(Then then) {
  // A moved window keeps the vertical scale, unless there was none to keep.
  if (then == Then::kWindow && scale_without_points_) then = Then::kFull;
  switch (then) {
    case Then::kFull:
      full_redraw();
      window_redraw();
      status_text();
      break;
    case Then::kRescale:
      set_vertical();
      window_redraw();
      status_text();
      break;
    case Then::kWindow:
      window_redraw();
      status_text();
      break;
    case Then::kStatus:
      status_text();
      break;
    case Then::kNextKey:
      break;
  }
}

void FftScreen::pointer(const Pointer& p) {
  if (!double_clicks_.pass(p)) return;  // the second press of the click that opened us
  Then then = Then::kNextKey;
  switch (marker_mouse(d_, p)) {
    case MarkerMouse::kNone:
      break;
    case MarkerMouse::kMarker:
      then = marker_to(p.x);
      break;
    case MarkerMouse::kMeasure:
      marker_to(p.x);
      then = measure();
      break;
    case MarkerMouse::kLine:
      marker_to(p.x);
      then = marker_as_line();
      break;
    case MarkerMouse::kZoom:
      wheel_window(v_, axis(), p, limits());
      then = Then::kWindow;
      break;
    case MarkerMouse::kVertical:
      then = vertical(vertical_wheel_factor(p), std::abs(p.steps));
      break;
    case MarkerMouse::kDrag:
      if (drag_.follow(d_, p, axis(), v_, limits())) then = Then::kWindow;
      break;
  }
  redraw(then);
}

WindowLimits FftScreen::limits() const {
  return WindowLimits{0.0, static_cast<double>(FNYQ_), kMinWidth};
}

FftScreen::Then FftScreen::marker_to(int px) {
  draw_marker();
  marker_to_pixel(v_, axis(), px);
  draw_marker();
  return Then::kStatus;
}

FftScreen::Then FftScreen::move_marker(double step) {
  draw_marker();
  step_marker(v_, step);
  draw_marker();
  return Then::kStatus;
}

FftScreen::Then FftScreen::centre_marker() {
  draw_marker();
  torve::centre_marker(v_);
  draw_marker();
  return Then::kStatus;
}

FftScreen::Then FftScreen::widen(bool coarse) {
  widen_window(v_, coarse, limits());
  return Then::kWindow;
}

FftScreen::Then FftScreen::narrow(bool coarse) {
  narrow_window(v_, coarse, limits());
  return Then::kWindow;
}

FftScreen::Then FftScreen::shift(double w) {
  shift_window(v_, w, limits());
  return Then::kWindow;
}

FftScreen::Then FftScreen::vertical(float f, int times) {
  if (!zoom_range(v_.VMIN, &v_.VMAX, f, times)) return Then::kNextKey;
  return Then::kRescale;
}

FftScreen::Then FftScreen::restore() {
  v_.VMAX = v_.VAUTO;
  v_.VMIN = 0;
  v_.XLEFT = 25000;
  v_.XRIGHT = 35000;
  v_.XMARK = kPumpIF;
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

FftScreen::Then FftScreen::zero_filling() {
  clear_text();
  FftState& fs = ps_.fft;
  // The dialog form: a non-negative NFFT and a call counter past the default call.
  if (fs.NFFT < 0) fs.NFFT = -fs.NFFT;
  if (fs.NFCALL == 0) fs.NFCALL = 1;
  FFTEXE(fs, st_, d_);
  PPSET(ps_.spec, fs, v_.XLEFT, v_.XRIGHT, v_.DMODE);
  note_spectrum_source(ps_);
  clear_text();
  return Then::kFull;
}

FftScreen::Then FftScreen::frequency_dialog() {
  const double W = width();
  const WindowAnswer a = window_dialog(d_, (v_.XLEFT + v_.XRIGHT) * 0.0005 - 30 + FPUMP_, W / 1000,
                                       FPUMP_ - 30, FPUMP_ + 20);
  if (a.kind == WindowAnswer::Kind::kCentre) {
    const double centre = (a.mhz + 30 - FPUMP_) * 1000;
    v_.XLEFT = centre - W / 2;
    v_.XRIGHT = centre + W / 2;
  } else if (a.kind == WindowAnswer::Kind::kWidth) {
    v_.XLEFT = v_.XMARK - 500 * a.mhz;
    v_.XRIGHT = v_.XMARK + 500 * a.mhz;
  }
  if (a.kind != WindowAnswer::Kind::kNone) {
    if (v_.XMARK < v_.XLEFT || v_.XMARK > v_.XRIGHT) v_.XMARK = (v_.XLEFT + v_.XRIGHT) / 2;
    v_.XLEFT = std::max(0.0, v_.XLEFT);
    v_.XRIGHT = std::min(50000.0, v_.XRIGHT);
    if (v_.XLEFT >= v_.XRIGHT) {
      v_.XLEFT = 29000;
      v_.XRIGHT = 31000;
    }
    // The marker always stands inside the window it is drawn in.
    if (v_.XMARK < v_.XLEFT || v_.XMARK > v_.XRIGHT) v_.XMARK = (v_.XLEFT + v_.XRIGHT) / 2;
  }
  clear_text();
  return Then::kWindow;
}

FftScreen::Then FftScreen::help() {
  show_help_rows(d_, c0_, kHelp);
  clear_text();
  return Then::kWindow;
}

FftScreen::Then FftScreen::mark_points() {
  const FftState& fs = ps_.fft;
  const double hx = 0.75 * 5 * width() / d_.WIDTH();
  const double hy = 5.0 * v_.VMAX / d_.HEIGHT();
  d_.WGRCOL(15);
  for (int i = 1; i <= fs.NSP; ++i) {
    const double x = (i - 1) * fs.DFFT;
    if (x < v_.XLEFT) continue;
    if (x > v_.XRIGHT) break;
    const float y = ps_.spec.SPEC[static_cast<size_t>(i)];
    if (y > YTOP_) continue;
    d_.WELLIPSE(3, x - hx, y - hy, x + hx, y + hy);
  }
  return Then::kNextKey;
}

FftScreen::Then FftScreen::mark_spurious() {
  d_.WGRCOL(3);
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
  const PeakResult r = measure_peak(ps_.peak, ps_.spec, ps_.fft, v_.XMARK, FPUMP_);
  const bool usable = !r.edge && !r.flat;
  // Without a measured line the plot is redrawn, so that no construction of an earlier
  // measurement stands there as if it belonged to this one.
  if (!usable) window_redraw();
  show_peak_rows(d_, c0_, peak_row1(r, FPUMP_), fwhh_row2(r), r.edge, r.flat);
  record_line(peak_entry(r, FPUMP_, st_.FILNAM[position_]));
  if (!usable) return Then::kNextKey;

  const double dx = 5 * 0.75 * width() / d_.WIDTH();
  const double dy = 5.0 * v_.VMAX / d_.HEIGHT();
  draw_peak_construction(d_, peak_construction(r, dx, dy, YTOP_));
  return Then::kNextKey;
}

FftScreen::Then FftScreen::marker_as_line() {
  const float pos = set_line_from_marker(ps_.peak, v_.XMARK, FPUMP_);
  d_.WBKCOL(7);
  d_.WTXCOL(1);
  d_.WTXPOS(1, c0_ + 1);
  d_.WTXOUT(fmt::A(marker_row1(pos, FPUMP_), 80));
  d_.WTXCOL(12);
  d_.WTXPOS(1, c0_ + 51);
  d_.WTXOUT(fmt::A(pump_field(FPUMP_), 15));
  d_.WTXCOL(0);
  blank_row2();
  record_line(marker_entry(pos, FPUMP_, st_.FILNAM[position_]));
  d_.WGRCOL(14);
  d_.WMOVEW(pos, YTOP_);
  d_.WLINEW(pos, 0.0);
  d_.WGRCOL(15);
  return Then::kNextKey;
}

FftScreen::Then FftScreen::cutoff_dialog() {
  height_cutoff_dialog(d_, &ps_.peak.QCUT);
  return Then::kWindow;
}

FftScreen::Then FftScreen::mean(bool weighted) {
  if (!has_two_lines(ps_.peak)) {
    // Nothing to average: a short message, and nothing goes into the line list.
    show_no_mean(d_, c0_);
    return Then::kNextKey;
  }
  const PeakMean m = mean_of_last_two(ps_.peak, weighted);
  show_mean_rows(d_, c0_, mean_row1(m), m);
  record_line(mean_entry(m, ps_.peak, FPUMP_, st_.FILNAM[position_]));
  return Then::kNextKey;
}

void FftScreen::record_line(const LineEntry& e) {
  add_to_line_list(d_, c0_, line_list_file(ps_.line_list_path), e);
}

FftScreen::Then FftScreen::line_list() {
  show_line_list(d_, line_list_file(ps_.line_list_path));
  clear_text();
  return Then::kWindow;
}

FftScreen::Then FftScreen::refine_noise(double f) {
  if (v_.DMODE != 3) return Then::kNextKey;
  ps_.spec.PNOISE *= f;
  refine_modified_amplitude(ps_.spec, ps_.fft);
  v_.keep_scale = true;
  return Then::kFull;
}

void LOOKSP(ProgramState& ps, Display& d, int position, int slot) {
  FftScreen(ps, d, position, slot).run();
}

}  // namespace torve
