#include "screens/marker_plot.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/fmt.hpp"
#include "display/text_window.hpp"

namespace torve {

namespace {

double width_of(const MarkedWindow& v) { return v.XRIGHT - v.XLEFT; }

// Keys = and - before two lines were measured.
constexpr std::string_view kNoMean =
    "***** a mean needs two measured lines: measure them with O or 9";

// Writes text at row r, column c in the given colours, then text colour 0 on 7.
void put(Display& d, int r, int c, std::string_view text, int fg, int bg) {
  d.WTXCOL(fg);
  d.WBKCOL(bg);
  d.WTXPOS(r, c);
  d.WTXOUT(text);
  d.WTXCOL(0);
  d.WBKCOL(7);
}

// Where the longest run of blanks in `row` starts, and its length.
std::pair<size_t, size_t> widest_blank_run(const std::string& row) {
  size_t best = 0, best_len = 0;
  for (size_t at = 0; at < row.size();) {
    const size_t end = std::min(row.find_first_not_of(' ', at), row.size());
    if (end - at > best_len) {
      best = at;
      best_len = end - at;
    }
    at = end < row.size() ? row.find(' ', end) : end;
    if (at == std::string::npos) break;
  }
  return {best, best_len};
}

// A change of the window that left it narrower than the limits allow is taken back.
void keep_or_undo(MarkedWindow& v, const MarkedWindow& old, const WindowLimits& l) {
  if (!(width_of(v) >= l.narrowest)) v = old;
}

}  // namespace

void clamp_window(MarkedWindow& v, const WindowLimits& l) {
  v.XLEFT = std::max(l.lo, v.XLEFT);
  v.XRIGHT = std::min(l.hi, v.XRIGHT);
  v.XMARK = std::min(v.XRIGHT, std::max(v.XLEFT, v.XMARK));
}

void widen_window(MarkedWindow& v, bool coarse, const WindowLimits& l) {
  const double w = coarse ? width_of(v) : 0.25 * width_of(v);
  const MarkedWindow old = v;
  v.XLEFT -= w;
  v.XRIGHT += w;
  clamp_window(v, l);
  // A window lying beyond the data cannot be clamped.
  keep_or_undo(v, old, l);
}

void narrow_window(MarkedWindow& v, bool coarse, const WindowLimits& l) {
  const double w = (coarse ? 0.1 : 0.33) * width_of(v);
  const MarkedWindow old = v;
  v.XLEFT = v.XMARK - w;
  v.XRIGHT = v.XMARK + w;
  clamp_window(v, l);
  // Zooming stops at the narrowest width instead of collapsing the window.
  keep_or_undo(v, old, l);
}

double allowed_shift(double left, double right, double w, const WindowLimits& l) {
  // The shift is reduced so that the edge stops at a limit; a window already past the
  // upper limit is thereby brought back onto the data.
  if (w < 0 && left + w < l.lo) w = -std::max(0.0, left - l.lo);
  const double room = l.hi - right;
  if (w > 0 && w > room) w = room;
  return w;
}

void shift_window(MarkedWindow& v, double w, const WindowLimits& l) {
  w = allowed_shift(v.XLEFT, v.XRIGHT, w, l);
  v.XLEFT += w;
  v.XRIGHT += w;
  v.XMARK += w;
}

void step_marker(MarkedWindow& v, double step) {
  v.XMARK = step < 0 ? std::max(v.XLEFT, v.XMARK + step) : std::min(v.XRIGHT, v.XMARK + step);
}

void centre_marker(MarkedWindow& v) {
  const double c = (v.XLEFT + v.XRIGHT) / 2;
  if (v.XMARK != c) {
    v.XMEM = v.XMARK;
    v.XMARK = c;
  } else {
    // From the centre to the quarter point on the side opposite to where it stood.
    v.XMARK = v.XMEM < c ? v.XLEFT + 0.75 * width_of(v) : v.XLEFT + 0.25 * width_of(v);
    v.XMEM = c;
  }
}

void marker_to_pixel(MarkedWindow& v, const PlotAxis& a, int px) {
  v.XMARK = std::clamp(a.at(px), v.XLEFT, v.XRIGHT);
}

void wheel_window(MarkedWindow& v, const PlotAxis& a, const Pointer& p, const WindowLimits& l) {
  // The coordinate kept in place lies on the data, so the window never zooms off it.
  const double x = std::clamp(a.at(p.x), l.lo, std::max(l.lo, l.hi));
  const MarkedWindow old = v;
  wheel_zoom(a, x, p.steps, l.narrowest, &v.XLEFT, &v.XRIGHT);
  clamp_window(v, l);
  keep_or_undo(v, old, l);
}

bool MarkerDrag::follow(const Display& d, const Pointer& p, const PlotAxis& now, MarkedWindow& v,
                        const WindowLimits& l) {
  if (p.first) {
    drag_.end();
    if (plot_rect(d).contains(p.x0, p.y0)) {
      drag_.begin(now);
      mark_ = v.XMARK;
    }
  }
  if (!drag_.active()) return false;
  const PlotAxis& a = drag_.start();
  const double w = allowed_shift(a.left, a.right, drag_.offset(p), l);
  v.XLEFT = a.left + w;
  v.XRIGHT = a.right + w;
  v.XMARK = std::clamp(mark_, v.XLEFT, v.XRIGHT);
  if (p.last) drag_.end();
  return true;
}

MarkerMouse marker_mouse(const Display& d, const Pointer& p) {
  const bool in_plot = plot_rect(d).contains(p.x, p.y);
  switch (p.kind) {
    case Pointer::Kind::kClick:
      return in_plot ? MarkerMouse::kMarker : MarkerMouse::kNone;
    case Pointer::Kind::kDoubleClick:
      return in_plot ? MarkerMouse::kMeasure : MarkerMouse::kNone;
    case Pointer::Kind::kRightClick:
      return in_plot ? MarkerMouse::kLine : MarkerMouse::kNone;
    case Pointer::Kind::kWheel:
      if (!in_plot) return MarkerMouse::kNone;
      return p.shift ? MarkerMouse::kVertical : MarkerMouse::kZoom;
    case Pointer::Kind::kDrag:
      return MarkerMouse::kDrag;
  }
  return MarkerMouse::kNone;
}

WindowAnswer window_dialog(Display& d, double centre_mhz, double width_mhz, double lo_mhz,
                           double hi_mhz) {
  clear_text_window(d);
  d.write(" \n_____F R E Q U E N C Y   L I M I T S" + std::string(44, '_') + "\n\n");
  WindowAnswer a;
  for (;;) {
    d.write(" \n\n" + fmt::X(5) + "Current window centre    = " + fmt::F(centre_mhz, 12, 4) + "\n" +
            fmt::X(5) + "Current window width     = " + fmt::F(width_mhz, 12, 4) + "\n\n\n" +
            fmt::X(5) + "Enter:\n\n" + fmt::X(5) +
            "+ve value = New centre frequency for display\n" + fmt::X(5) +
            "-ve value = Width of display window (will be centred on the marker)\n" + fmt::X(5) +
            "    ENTER = exit with no change\n\n" + fmt::X(5) + "    ..... ");
    std::string line;
    if (!d.read_answer(&line)) return a;  // ESC: no change, as an empty answer
    if (line.size() > 80) line.resize(80);
    if (line.empty()) return a;
    std::vector<double> vals;
    if (!fmt::read_real_fields(line, 20, 1, &vals)) continue;
    const double V = vals[0];
    if (V == 0) return a;
    if (V > 0) {
      if (V < lo_mhz || V > hi_mhz) {
        d.WTXCOL(12);
        d.write("\n Entered: " + fmt::F(V, 12, 4) + "  Limits: " + fmt::F(lo_mhz, 12, 4) +
                fmt::F(hi_mhz, 12, 4) + "\n");
        d.WTXCOL(0);
        continue;
      }
      a.kind = WindowAnswer::Kind::kCentre;
      a.mhz = V;
      return a;
    }
    if (V > -0.0001) continue;
    a.kind = WindowAnswer::Kind::kWidth;
    a.mhz = std::fabs(V);
    return a;
  }
}

void height_cutoff_dialog(Display& d, float* QCUT) {
  clear_text_window(d);
  for (;;) {
    d.write("   \n Current height range for bisection:" +
            fmt::F(*QCUT, kQcutShown.first, kQcutShown.second) + "\n" + fmt::X(25) +
            " New range:   ");
    std::string line;
    if (!d.read_answer(&line)) break;  // ESC keeps the cutoff
    if (read_qcut_answer(line, QCUT) != CutoffAnswer::kAskAgain) break;
  }
  clear_text_window(d);
}

void show_peak_rows(Display& d, int c0, const std::string& row1, const std::string& fwhh_row,
                    bool edge, bool flat) {
  put(d, 1, c0 + 1, fmt::A(row1, 80), 1, 7);
  if (!edge && !flat) {
    put(d, 2, c0 + 1, fmt::A(fwhh_row, 80), 1, 7);
    return;
  }
  put(d, 2, c0 + 1, std::string(80, ' '), 0, 7);
  put(d, 2, c0 + 1,
      edge ? "***** no peak found: the search reached the end of the spectrum"
           : "***** no peak found: the spectrum is flat here",
      15, 12);
}

void show_mean_rows(Display& d, int c0, const std::string& row1, const PeakMean& m) {
  put(d, 1, c0 + 1, fmt::A(row1, 80), 9, 7);
  put(d, 2, c0 + 1, std::string(80, ' '), 0, 7);
  if (m.weighted) {
    put(d, 2, c0 + 1,
        m.weights_zero ? "      plain mean: both peak heights are 0" : std::string(kWeightedNote),
        0, 7);
  }
  // One of the two positions comes from a search that found no peak.
  if (m.uses_unusable) put(d, 2, c0 + 51, "***** includes a failed peak", 15, 12);
}

void show_no_mean(Display& d, int c0) {
  put(d, 2, c0 + 1, std::string(80, ' '), 0, 7);
  put(d, 2, c0 + 1, kNoMean, 15, 12);
  d.report(std::string(kNoMean).substr(6));
}

void add_to_line_list(Display& d, int c0, const std::string& path, const LineEntry& e) {
  const std::string line = format_line_entry(e);
  d.output_line(line);
  std::string err;
  if (append_to_line_list(path, line, &err)) return;
  d.report("line list not written: " + path + ": " + err);
  // The message takes the widest free stretch of row 2, next to what the measurement
  // wrote there, with a blank on each side.
  const std::string row = d.grid()[1].substr(static_cast<size_t>(c0), 80);
  const auto [best, best_len] = widest_blank_run(row);
  const size_t lead = best == 0 ? 0 : 1;
  const size_t trail = best + best_len >= row.size() ? 0 : 1;
  if (best_len <= lead + trail) return;
  std::string msg = "line list not written: " + err;
  const size_t room = best_len - lead - trail;
  if (msg.size() > room) msg = msg.substr(0, room);
  put(d, 2, c0 + 1 + static_cast<int>(best + lead), msg, 15, 12);
}

void draw_peak_construction(Display& d, const PeakConstruction& c) {
  if (!c.drawn) return;
  auto segment = [&](const PeakSegment& s) {
    d.WMOVEW(s.x1, s.y1);
    d.WLINEW(s.x2, s.y2);
  };
  d.WGRCOL(9);
  for (int e = 0; e < c.n_ellipses; ++e) {
    const size_t ie = static_cast<size_t>(e);
    d.WELLIPSE(3, c.ex[ie] - c.hx, c.ey[ie] - c.hy, c.ex[ie] + c.hx, c.ey[ie] + c.hy);
  }
  if (c.has_fit) {
    d.WGRCOL(12);
    segment(c.fit);
  }
  d.WGRCOL(14);
  if (c.has_top) {
    segment(c.vertical);
    segment(c.top_bar);
  }
  segment(c.zero_bar);
  if (c.has_half) segment(c.half);
  d.WGRCOL(15);
}

}  // namespace torve
