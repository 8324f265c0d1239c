/*
 * Implements what the marker-plot screens share. key() folds letters to upper case, keeping the
 * case as the coarse/fine choice, and shared_key dispatches either to the free window functions or
 * to the screen's virtual hooks. Each action returns a Then, and redraw() turns it into the least
 * drawing needed. The marker is drawn in exclusive-or, so each move draws it once to erase it at
 * the old place and once more at the new. The vertical plot values are copied into ps_.plot before
 * draw_axis, which reads them.
 */
#include "screens/marker_plot_screen.hpp"

#include <cctype>
#include <cstdlib>

#include "display/text_window.hpp"
#include "output/picture.hpp"
#include "screens/intensity_zoom.hpp"

namespace torve {
namespace {

constexpr int kEnter = 13, kEsc = 27;

}  // namespace

MarkerPlotScreen::MarkerPlotScreen(ProgramState& ps, Display& d, MarkedWindow& v, PlotRange& r,
                                   PeakState& peaks)
    : ps_(ps), d_(d), v_(v), r_(r), peaks_(peaks) {
  // Centres the 80-column text block: with 100 columns c0_ is 10, so rows start at column 11.
  c0_ = (d.NCOLS() - 80) / 2;
}

bool MarkerPlotScreen::key(int k) {
  // isupper and toupper are only applied inside 1..255, so key codes beyond a byte pass through
  // unchanged to own_key.
  const bool coarse = k > 0 && k < 256 && std::isupper(k) != 0;
  const int u = (k > 0 && k < 256) ? std::toupper(k) : k;
  if (u == kEnter || u == kEsc) {
    leave();
    return false;
  }
  redraw(shared_key(u, coarse));
  return true;
}

MarkerPlotScreen::Then MarkerPlotScreen::shared_key(int u, bool coarse) {
  switch (u) {
    case 'K':
      return move_marker(-(coarse ? 8 : 1) * pixel());
    case 'L':
      return move_marker((coarse ? 8 : 1) * pixel());
    case ',':
      return centre_marker();
    case 'Q':
      widen_window(v_, coarse, limits());
      return Then::kWindow;
    case 'E':
      narrow_window(v_, coarse, limits());
      return Then::kWindow;
    case 'A':
      // 'a' shifts by a tenth of the width and 'A' by half: with a 10000 kHz window that is 1000
      // or 5000 to the left, which shift_window then reduces at the limits.
      shift_window(v_, -(coarse ? 0.5 : 0.1) * width(), limits());
      return Then::kWindow;
    case 'S':
      shift_window(v_, (coarse ? 0.5 : 0.1) * width(), limits());
      return Then::kWindow;
    case 'W':
      // W and Z hand a factor and a repeat count to zoom_range, which works on VMIN and VMAX.
      return vertical(coarse ? 0.5f : 0.95f, 1);
    case 'Z':
      return vertical(coarse ? 2.0f : 1.1f, 2);
    case 'R':
      return restore();
    case 'F':
      return frequency_dialog();
    case 'H':
      return help();
    case 'O':
      return measure();
    case '9':
    case '(':
      return marker_as_line();
    case '0':
    case ')':
      return cutoff_dialog();
    case '=':
      return mean(false);
    case '-':
      return mean(true);
    case 'M':
      return line_list();
    case kPictureKey:
      save_picture(d_, ps_.DIRNAM, picture_name());
      return Then::kNextKey;
    default:
      return own_key(u);
  }
}

void MarkerPlotScreen::redraw(Then then) {
  // kRedraw clears the text window and then continues as kWindow, so after a dialog the frame and
  // status are rebuilt on a clean window.
  if (then == Then::kRedraw) {
    clear_text_window(d_);
    then = Then::kWindow;
  }
  // A moved window keeps the vertical scale, unless there was none to keep.
  if (then == Then::kWindow && scale_without_points_) then = Then::kFull;
  switch (then) {
    case Then::kFull:
      rescale();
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
    case Then::kRedraw:  // cleared above
    case Then::kNextKey:
      break;
  }
}

void MarkerPlotScreen::pointer(const Pointer& p) {
  Then then = Then::kNextKey;
  switch (marker_mouse(d_, p)) {
    case MarkerMouse::kNone:
      break;
    // A double click and a right click move the marker first, so measure and marker_as_line act at
    // the clicked frequency. Their own Then replaces marker_to's kStatus.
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
      // The sign of steps picks the factor and its size the count: steps -3 applies 1/0.8 = 1.25
      // three times.
      then = vertical(vertical_wheel_factor(p), std::abs(p.steps));
      break;
    case MarkerMouse::kDrag:
      if (drag_.follow(d_, p, axis(), v_, limits())) then = Then::kWindow;
      break;
  }
  redraw(then);
}

// Adds 10% of the data range above and below. YUNIT is a 500th of the plot height, and YWBOT lies
// 13 units lower, room for MARSCA's 13-unit major ticks. For VMIN 0 and VMAX 1: YTOP 1.1, YBOT
// -0.1, YUNIT 0.0024, YWBOT -0.1312.
void MarkerPlotScreen::set_vertical() {
  const float R = r_.VMAX - r_.VMIN;
  YTOP_ = r_.VMAX + 0.1f * R;
  YBOT_ = r_.VMIN - 0.1f * R;
  YUNIT_ = 0.002f * (YTOP_ - YBOT_);
  YWBOT_ = YBOT_ - 13.0f * YUNIT_;
}

void MarkerPlotScreen::window_redraw() {
  set_plot_viewport(d_);
  d_.WWINDOW(true, v_.XLEFT, YWBOT_, v_.XRIGHT, YTOP_);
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

  draw_trace();
  // The frequency scale reads the plot values of the plot drawn last.
  ps_.plot.YBOT = YBOT_;
  ps_.plot.YUNIT = YUNIT_;
  ps_.plot.YTICK = YBOT_;
  draw_axis();
  draw_marker();
  d_.WGRCOL(15);
}

void MarkerPlotScreen::draw_marker() {
  // The write mode and line style are reset after the marker so that later drawing is not
  // exclusive-or.
  d_.WWMODE(4);
  d_.WGRCOL(14);
  d_.WLSTYLE(0x3333);
  d_.WMOVEW(v_.XMARK, YTOP_);
  d_.WLINEW(v_.XMARK, YBOT_);
  d_.WWMODE(3);
  d_.WLSTYLE(0xFFFF);
}

void MarkerPlotScreen::blank_row2() {
  d_.WTXPOS(2, c0_ + 1);
  d_.WTXOUT(std::string(80, ' '));
}

void MarkerPlotScreen::record_line(const LineEntry& e) {
  add_to_line_list(d_, c0_, line_list_file(ps_.line_list_path), e);
}

MarkerPlotScreen::Then MarkerPlotScreen::show_marked_line(double pos, const LineEntry& e) {
  d_.WTXCOL(0);
  blank_row2();
  record_line(e);
  // This line is not exclusive-or: it stays until the window is redrawn.
  d_.WGRCOL(14);
  d_.WMOVEW(pos, YTOP_);
  d_.WLINEW(pos, 0.0);
  d_.WGRCOL(15);
  return Then::kNextKey;
}

MarkerPlotScreen::Then MarkerPlotScreen::marker_to(int px) {
  // Erase, move, draw again: only the status rows then need redrawing.
  draw_marker();
  marker_to_pixel(v_, axis(), px);
  draw_marker();
  return Then::kStatus;
}

MarkerPlotScreen::Then MarkerPlotScreen::move_marker(double step) {
  draw_marker();
  step_marker(v_, step);
  draw_marker();
  return Then::kStatus;
}

MarkerPlotScreen::Then MarkerPlotScreen::centre_marker() {
  draw_marker();
  torve::centre_marker(v_);
  draw_marker();
  return Then::kStatus;
}

MarkerPlotScreen::Then MarkerPlotScreen::vertical(float f, int times) {
  if (!zoom_range(r_.VMIN, &r_.VMAX, f, times)) return Then::kNextKey;
  return Then::kRescale;
}

MarkerPlotScreen::Then MarkerPlotScreen::help() {
  // The help screen cleared the whole window, hence kRedraw.
  show_help_rows(d_, c0_, help_rows());
  return Then::kRedraw;
}

MarkerPlotScreen::Then MarkerPlotScreen::cutoff_dialog() {
  height_cutoff_dialog(d_, &ps_.peak.QCUT);
  return Then::kRedraw;
}

MarkerPlotScreen::Then MarkerPlotScreen::mean(bool weighted) {
  if (!has_two_lines(peaks_)) {
    // Nothing to average: a short message, and nothing goes into the line list.
    show_no_mean(d_, c0_);
    return Then::kNextKey;
  }
  const PeakMean m = mean_of_last_two(peaks_, weighted);
  show_mean_rows(d_, c0_, mean_row(m), m);
  record_line(mean_line(m));
  return Then::kNextKey;
}

MarkerPlotScreen::Then MarkerPlotScreen::line_list() {
  show_line_list(d_, line_list_file(ps_.line_list_path), screen_name());
  return Then::kRedraw;
}

}  // namespace torve
