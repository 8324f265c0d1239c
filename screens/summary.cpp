#include "screens/summary.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "core/fmt.hpp"
#include "output/picture.hpp"
#include "screens/catalogue_screen.hpp"
#include "screens/intensity_zoom.hpp"
#include "screens/interferograms.hpp"
#include "screens/open_spectrum.hpp"
#include "screens/plot_pointer.hpp"
#include "screens/scale.hpp"
#include "screens/screen_common.hpp"
#include "screens/synthesis_menu.hpp"

namespace torve {
namespace {

// Constants written in single precision and used in double arithmetic.
constexpr double k104 = static_cast<double>(1.04f);
constexpr double k105 = static_cast<double>(1.05f);
constexpr double k002 = static_cast<double>(0.02f);
constexpr double k01 = static_cast<double>(0.1f);
constexpr double k005 = static_cast<double>(0.05f);
// MHz: pump frequencies closer than this are taken as equal (a hertz, far below what a
// spectrometer resolves).
constexpr double kSameFrequency = 1e-6;
// A click this many pixel columns from a bar's centre column still picks it (a bar is
// five columns wide).
constexpr int kNearBar = 5;
// Height of the ticks of catalogued lines, in YUNIT (0.002 of the plot height).
constexpr double kCatalogueTick = 12;

const char* const kHelp[] = {
    "",
    "_____S U M M A R Y  screen commands_____________________________________________",
    "",
    "",
    "                 W/Z  - zoom-in/zoom-out in intensity",
    "                 E/Q  - zoom-in/zoom-out in frequency",
    "                 K/L  - cursor left/right",
    "                 A/S  - window left/right",
    "          <HOME><END> - cursor to beginning/end",
    "",
    "          caps on/off - fast/slow change in the above",
    "",
    "                   U  - generate synthetic spectrum",
    "                   P  - toggle spectrum <-> histogram display style",
    "                   R  - restore initial settings",
    "                   V  - the synthetic spectrum on the BROADBAND screen",
    "                   I  - go the INTERFEROGRAMS screen",
    "                   O  - go to the spectrum under the cursor",
    "                   M  - catalogue of the lines of all spectra",
    "              ctrl P  - picture of the window: torve_summary.png",
    "              <ENTER> - (followed by Y) exit from the program",
    "                <ESC> - quick exit from the program",
    "",
    "          click a bar - cursor to its spectrum",
    "   double click a bar - open its spectrum (O)",
    "                wheel - E/Q around the pointer",
    "          shift+wheel - W/Z",
    "                 drag - move the window (A/S)",
    "               Press ENTER to exit this HELP screen",
};

class Summary : public InputScreen {
 public:
  Summary(ProgramState& ps, Display& d, int IMODE, const std::string& DIRNAM)
      : ps_(ps), st_(ps.store), v_(ps.summary), d_(d), IMODE_(IMODE), DIRNAM_(DIRNAM) {
    c0_ = (d.NCOLS() - 80) / 2;
  }

  [[noreturn]] void run() {
    enter();
    full_redraw();
    for (;;) next_input(d_, *this);
  }

  // Acts on one key and redraws what it changed. No key leaves the screen: ESC ends the
  // program, ENTER asks whether to.
  bool key(int k) override {
    if (k == 27) end_program(d_);
    if (k == 13) {
      exit_question();
      return true;
    }
    if (k == kPictureKey) {
      save_picture(d_, ps_.DIRNAM, kSummaryPicture);
      return true;
    }
    if (k == -71 || k == -79) {
      move_cursor_to_end(k == -71);
      return true;
    }
    if (k <= 0 || k > 255 || !std::isalpha(k)) return true;
    const bool coarse = std::isupper(k) != 0;
    switch (std::toupper(k)) {
      case 'E':
        zoom_in(coarse);
        break;
      case 'Q':
        zoom_out(coarse);
        break;
      case 'A':
        shift_left(coarse);
        break;
      case 'S':
        shift_right(coarse);
        break;
      case 'K':
        step_cursor(coarse ? -10 : -1);
        return true;
      case 'L':
        step_cursor(coarse ? 10 : 1);
        return true;
      case 'R':
        restore();
        break;
      case 'Z':
        if (!zoom_yscale(&ps_.YSCALE, true, coarse)) return true;
        break;
      case 'W':
        if (!zoom_yscale(&ps_.YSCALE, false, coarse)) return true;
        break;
      case 'P':
        v_.ISTYLE = -v_.ISTYLE;
        break;
      case 'H':
        help();
        break;
      case 'U':
        synthesis();
        break;
      case 'O':
        open_spectrum(ps_, d_, v_.ICUR);
        full_redraw();
        return true;
      case 'M':
        line_catalogue(ps_, d_, DIRNAM_);
        full_redraw();
        return true;
      case 'V':
        show_broadband(ps_, d_, DIRNAM_);
        full_redraw();
        return true;
      case 'I':
        interferograms();
        full_redraw();
        return true;
      default:
        return true;  // keys without a meaning here
    }
    plot_redraw();
    return true;
  }

 private:
  int nspec() const { return st_.NSPEC; }
  double fpump(int p) const { return st_.FPUMP[p]; }
  bool inside(int p) const { return v_.FLEFT <= fpump(p) && fpump(p) <= v_.FRIGHT; }
  float width_single() const { return static_cast<float>(v_.FRIGHT - v_.FLEFT); }

  void enter() {
    if (ps_.spec.BLANK == 0) ps_.spec.BLANK = -1;  // spurious lines shown until asked
    v_.ISTYLE = -1;
    ps_.fft.NFCALL = 1;
    if (ps_.SMODE == 0) ps_.SMODE = 1;
    v_.ICUR = nspec() / 2 + 1;
    v_.FCUR = fpump(v_.ICUR);
    float biggest = 0;
    for (int p = 1; p <= nspec(); ++p) biggest = std::max(biggest, st_.AMPSEG[p][4]);
    ps_.YSCALE = biggest / 45.0f;
    // Flat records give no range at all; show 1 mV so the plot keeps its shape.
    if (ps_.YSCALE == 0) ps_.YSCALE = 0.02f;
    v_.YSCALE0 = ps_.YSCALE;
  }

  // The records nine at a time around the cursor; the window follows the cursor there.
  void interferograms() {
    const float D = width_single();
    INTCOM(ps_, d_, v_.ICUR, IMODE_);
    v_.FCUR = fpump(v_.ICUR);
    if (v_.FCUR < v_.FLEFT || v_.FCUR > v_.FRIGHT) centre_on_cursor(D);
  }

  void set_viewport() { set_plot_viewport(d_); }

  void initial_window() {
    const double f1 = fpump(1), fn = fpump(nspec());
    v_.FLEFT = f1 - k002 * (fn - f1);
    v_.FRIGHT = fn + k002 * (fn - v_.FLEFT);
    // Pump frequencies that differ only in the last digits a double holds (10000.3 and
    // 10000.1 + 0.2) are one frequency: they get the window of equal frequencies.
    if (v_.FRIGHT - v_.FLEFT < kSameFrequency) {
      v_.FLEFT -= 2;
      v_.FRIGHT += 2;
    }
    v_.DXPIX = k104 * (v_.FRIGHT - v_.FLEFT) / (d_.WIDTH() - 4);
  }

  void full_redraw() {
    d_.WBKCOL(7);
    d_.WTXCOL(0);
    d_.WCLEAR(0);
    set_viewport();
    if (v_.FLEFT == 0 && v_.FRIGHT == 0) initial_window();
    plot_redraw();
  }

  void plot_redraw() {
    const double YRANGE = static_cast<double>(50.0f * ps_.YSCALE);
    ytop_ = k105 * YRANGE;
    ps_.plot.YBOT = 0;
    ps_.plot.YUNIT = 0.002 * ytop_;
    const double YWBOT = -13 * ps_.plot.YUNIT;
    set_viewport();
    d_.WWINDOW(true, v_.FLEFT, YWBOT, v_.FRIGHT, ytop_);
    d_.WBKCOL(1);
    d_.WGRCOL(15);
    d_.WCLEAR(1);
    d_.WGRCOL(0);
    d_.WMOVEW(v_.FLEFT, 0);
    d_.WLINEW(v_.FLEFT, ytop_);
    d_.WLINEW(v_.FRIGHT, ytop_);
    d_.WGRCOL(15);
    d_.WLINEW(v_.FRIGHT, 0);
    d_.WLINEW(v_.FLEFT, 0);

    const float top = static_cast<float>(ytop_);
    auto h = [&](int p, int j) { return static_cast<double>(std::min(st_.AMPSEG[p][j], top)); };
    if (v_.ISTYLE == -1) {
      for (int p = 1; p <= nspec(); ++p) {
        if (!inside(p)) continue;
        const double x = fpump(p);
        auto bar = [&](int colour, double bx, double y) {
          d_.WGRCOL(colour);
          d_.WMOVEW(bx, 0);
          d_.WLINEW(bx, y);
        };
        bar(12, x, h(p, 1));
        bar(15, x, h(p, 4));
        bar(14, x, h(p, 5));
        bar(14, x - v_.DXPIX, h(p, 6));
        bar(14, x + v_.DXPIX, h(p, 6));
        bar(14, x - 2 * v_.DXPIX, h(p, 7));
        bar(14, x + 2 * v_.DXPIX, h(p, 7));
      }
    } else {
      for (int j = 1; j <= 7; ++j) {
        d_.WGRCOL(j <= 3 ? 12 : (j == 4 ? 15 : 14));
        d_.WMOVEW(fpump(1), std::min(static_cast<double>(st_.AMPSEG[1][j]), YRANGE));
        for (int p = 1; p <= nspec(); ++p) {
          if (inside(p)) d_.WLINEW(fpump(p), h(p, j));
        }
      }
    }

    // The lines of the last catalogue, as short ticks standing on the axis.
    draw_catalogue_ticks(d_, ps_.catalogue.last, v_.FLEFT, v_.FRIGHT, 0,
                         kCatalogueTick * ps_.plot.YUNIT);
    d_.WGRCOL(15);
    ps_.plot.YTICK = ps_.plot.YBOT;
    MARSCA(d_, ps_.plot, v_.FLEFT, v_.FRIGHT, 0, 0);
    draw_cursor();

    d_.WBKCOL(7);
    d_.WTXCOL(12);
    d_.WTXPOS(d_.NROWS(), c0_ + 36);
    d_.WTXOUT(fmt::A(st_.SRCDSC, 30));
    d_.WTXCOL(0);
    d_.WTXPOS(d_.NROWS(), c0_ + 2);
    d_.WTXOUT("Yrange /mV:" + fmt::F(YRANGE, 8, 2));  // 19 characters with the value
    d_.WTXPOS(d_.NROWS(), c0_ + 70);
    d_.WTXOUT("H = help");
    top_line();
  }

  // The dotted cursor is drawn in exclusive-or mode: drawing it again erases it.
  void draw_cursor() {
    d_.WWMODE(4);
    d_.WGRCOL(14);
    d_.WLSTYLE(0x3333);
    d_.WMOVEW(v_.FCUR, ytop_);
    d_.WLINEW(v_.FCUR, 0);
    d_.WWMODE(3);
    d_.WLSTYLE(0xFFFF);
  }

  std::string top_text() const {
    std::string line = " file: " + std::string(12, ' ') +
                       "    frequency:" + fmt::F(fpump(v_.ICUR), 12, 4) + " MHz";
    return fmt::A(line, 80);
  }

  void top_line() {
    d_.WBKCOL(7);
    d_.WTXCOL(0);
    d_.WTXPOS(1, c0_ + 1);
    d_.WTXOUT(top_text());
    d_.WTXCOL(12);
    d_.WTXPOS(1, c0_ + 8);
    d_.WTXOUT(st_.filnam12(v_.ICUR));
    d_.WTXCOL(0);
  }

  void set_cursor(int p) {
    v_.ICUR = p;
    v_.FCUR = fpump(p);
  }

  void step_cursor(int step) {
    draw_cursor();
    int p = std::clamp(v_.ICUR + step, 1, nspec());
    set_cursor(p);
    if (step < 0) {
      while (v_.FCUR < v_.FLEFT && v_.ICUR < nspec()) set_cursor(v_.ICUR + 1);
    } else {
      while (v_.FCUR > v_.FRIGHT && v_.ICUR > 1) set_cursor(v_.ICUR - 1);
    }
    draw_cursor();
    top_line();
  }

  void move_cursor_to_end(bool home) {
    draw_cursor();
    if (home) {
      set_cursor(1);
      while (fpump(v_.ICUR) < v_.FLEFT && v_.ICUR < nspec()) set_cursor(v_.ICUR + 1);
    } else {
      set_cursor(nspec());
      while (fpump(v_.ICUR) > v_.FRIGHT && v_.ICUR > 1) set_cursor(v_.ICUR - 1);
    }
    draw_cursor();
    top_line();
  }

  void clamp_edges() {
    if (v_.FLEFT < fpump(1)) v_.FLEFT = fpump(1) - k01;
    if (v_.FRIGHT > fpump(nspec())) v_.FRIGHT = fpump(nspec()) + k01;
    v_.DXPIX = k104 * (v_.FRIGHT - v_.FLEFT) / d_.WIDTH();
  }

  void zoom_in(bool coarse) {
    const float D = width_single();
    const double half = static_cast<double>((coarse ? 0.25f : 0.45f) * D);
    v_.FLEFT = v_.FCUR - half;
    v_.FRIGHT = v_.FCUR + half;
    if (v_.FRIGHT - v_.FLEFT < k01) {
      v_.FLEFT = v_.FCUR - k005;
      v_.FRIGHT = v_.FCUR + k005;
    }
    clamp_edges();
  }

  void zoom_out(bool coarse) {
    const float D = width_single();
    const double dd = static_cast<double>((coarse ? 0.5f : 0.1f) * D);
    v_.FLEFT -= dd;
    v_.FRIGHT += dd;
    clamp_edges();
  }

  void centre_on_cursor(float D) {
    v_.FLEFT = v_.FCUR - static_cast<double>(D) / 2;
    v_.FRIGHT = v_.FCUR + static_cast<double>(D) / 2;
  }

  void shift_left(bool coarse) {
    const float D = width_single();
    const double dd = static_cast<double>((coarse ? 0.5f : 0.1f) * D);
    v_.FLEFT -= dd;
    v_.FRIGHT -= dd;
    if (v_.FLEFT < fpump(1)) {
      v_.FLEFT = fpump(1) - static_cast<double>(0.1f * D);
      v_.FRIGHT = v_.FLEFT + D;
    }
    while (v_.FCUR > v_.FRIGHT && v_.ICUR > 1) set_cursor(v_.ICUR - 1);
    if (v_.FCUR < v_.FLEFT) centre_on_cursor(D);
    v_.DXPIX = k104 * (v_.FRIGHT - v_.FLEFT) / d_.WIDTH();
  }

  void shift_right(bool coarse) {
    const float D = width_single();
    const double dd = static_cast<double>((coarse ? 0.5f : 0.1f) * D);
    v_.FLEFT += dd;
    v_.FRIGHT += dd;
    if (v_.FRIGHT > fpump(nspec())) {
      v_.FRIGHT = fpump(nspec()) + static_cast<double>(0.1f * D);
      v_.FLEFT = v_.FRIGHT - D;
    }
    while (v_.FCUR < v_.FLEFT && v_.ICUR < nspec()) set_cursor(v_.ICUR + 1);
    if (v_.FCUR > v_.FRIGHT) centre_on_cursor(D);
    v_.DXPIX = k104 * (v_.FRIGHT - v_.FLEFT) / d_.WIDTH();
  }

  // ---- the mouse ----

  void pointer(const Pointer& p) override {
    const bool in_plot = plot_rect(d_).contains(p.x, p.y);
    switch (p.kind) {
      case Pointer::Kind::kClick:
      case Pointer::Kind::kDoubleClick: {
        const int bar = in_plot ? bar_at(p.x) : 0;
        if (bar == 0) return;
        if (bar != v_.ICUR) {
          draw_cursor();
          set_cursor(bar);
          draw_cursor();
          top_line();
        }
        if (p.kind == Pointer::Kind::kDoubleClick) {
          open_spectrum(ps_, d_, v_.ICUR);
          full_redraw();
        }
        return;
      }
      case Pointer::Kind::kWheel:
        if (!in_plot) return;
        if (p.shift) {
          // Intensity, one fine step of W (away from the user) or Z per wheel step.
          bool changed = false;
          for (int i = 0; i < std::abs(p.steps); ++i) {
            if (!zoom_yscale(&ps_.YSCALE, p.steps < 0, false)) break;
            changed = true;
          }
          if (!changed) return;
        } else {
          wheel(p);
        }
        plot_redraw();
        return;
      case Pointer::Kind::kDrag:
        drag(p);
        return;
      case Pointer::Kind::kRightClick:
        return;
    }
  }

  PlotAxis axis() const { return plot_axis(d_, v_.FLEFT, v_.FRIGHT); }

  // The spectrum whose bar is drawn nearest pixel column px, within kNearBar columns
  // (of two at the same distance, the one nearer in frequency); 0 for none.
  int bar_at(int px) const {
    const PlotAxis a = axis();
    const double f = a.at(px);
    int best = 0, best_cols = kNearBar + 1;
    double best_df = 0;
    for (int p = 1; p <= nspec(); ++p) {
      if (!inside(p)) continue;
      const int cols = std::abs(a.pixel(fpump(p)) - px);
      const double df = std::fabs(fpump(p) - f);
      if (cols < best_cols || (cols == best_cols && df < best_df)) {
        best = p;
        best_cols = cols;
        best_df = df;
      }
    }
    return best;
  }

  // After the mouse moved the window: a cursor left outside goes to the nearest spectrum
  // inside; with none inside it stays where it is.
  void keep_cursor_inside() {
    const int old = v_.ICUR;
    while (v_.FCUR > v_.FRIGHT && v_.ICUR > 1) set_cursor(v_.ICUR - 1);
    while (v_.FCUR < v_.FLEFT && v_.ICUR < nspec()) set_cursor(v_.ICUR + 1);
    if (!inside(v_.ICUR)) set_cursor(old);
  }

  // Zoom in frequency around the pointer, within the limits of E and Q. The frequency
  // kept in place is held within the spectra, so a window never zooms away from them.
  void wheel(const Pointer& p) {
    const PlotAxis a = axis();
    const double f = std::clamp(a.at(p.x), fpump(1), fpump(nspec()));
    wheel_zoom(a, f, p.steps, k01, &v_.FLEFT, &v_.FRIGHT);
    clamp_edges();
    keep_cursor_inside();
  }

  // The window follows the pointer, at most 0.1 of its width beyond the first and last
  // spectra on the side it moves to (as A and S), never pushed back past where it began.
  void drag(const Pointer& p) {
    if (p.first) {
      drag_.end();
      if (plot_rect(d_).contains(p.x0, p.y0)) drag_.begin(axis());
    }
    if (!drag_.active()) return;
    const PlotAxis& a = drag_.start();
    const float D = static_cast<float>(a.right - a.left);
    const double w = drag_.offset(p);
    v_.FLEFT = a.left + w;
    v_.FRIGHT = a.right + w;
    const double lowest = std::min(a.left, fpump(1) - static_cast<double>(0.1f * D));
    const double highest = std::max(a.right, fpump(nspec()) + static_cast<double>(0.1f * D));
    if (w < 0 && v_.FLEFT < lowest) {
      v_.FLEFT = lowest;
      v_.FRIGHT = lowest + (a.right - a.left);
    }
    if (w > 0 && v_.FRIGHT > highest) {
      v_.FRIGHT = highest;
      v_.FLEFT = highest - (a.right - a.left);
    }
    if (p.last) drag_.end();
    v_.DXPIX = k104 * (v_.FRIGHT - v_.FLEFT) / d_.WIDTH();
    keep_cursor_inside();
    plot_redraw();
  }

  void restore() {
    set_cursor(nspec() / 2 + 1);
    initial_window();
    ps_.YSCALE = v_.YSCALE0;
    st_.load_cutoffs(nspec());
  }

  void blank_row(int row) {
    d_.WTXPOS(row, c0_ + 1);
    d_.WTXOUT(std::string(80, ' '));
  }

  void help() {
    show_help_rows(d_, c0_, kHelp);
    d_.WBKCOL(7);
    d_.WTXCOL(0);
    d_.WCLEAR(0);
    blank_row(2);
  }

  // The synthesis menu; the window edges come back as they were when it was opened.
  void synthesis() {
    const double fleft = v_.FLEFT, fright = v_.FRIGHT;
    synthesis_menu(ps_, d_, DIRNAM_);
    v_.FLEFT = fleft;
    v_.FRIGHT = fright;
    d_.WBKCOL(7);
    d_.WTXCOL(0);
    d_.WCLEAR(0);
    blank_row(8);
  }

  void exit_question() {
    ask_exit_question(d_, c0_, " ARE YOU SURE (Y/N) ?");
    for (;;) {
      const int key = d_.INKEY();
      if (key == 'Y' || key == 'y') end_program(d_);
      if (key == 'N' || key == 'n') break;
    }
    d_.WTXCOL(0);
    d_.WBKCOL(7);
    d_.WTXPOS(1, c0_ + 1);
    d_.WTXOUT(top_text());
  }

  ProgramState& ps_;
  SpectrumStore& st_;
  SummaryView& v_;
  Display& d_;
  int IMODE_;
  const std::string& DIRNAM_;
  int c0_ = 0;
  double ytop_ = 0;
  PlotDrag drag_;
};

}  // namespace

void SUMMAR(ProgramState& ps, Display& d, int IMODE, const std::string& DIRNAM) {
  Summary(ps, d, IMODE, DIRNAM).run();
}

}  // namespace torve
