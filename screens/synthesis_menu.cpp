#include "screens/synthesis_menu.hpp"

#include <climits>
#include <string>
#include <vector>

#include "core/fmt.hpp"
#include "display/text_window.hpp"
#include "output/synthetic_spectrum.hpp"
#include "processing/synthesis.hpp"

namespace torve {
namespace {

// First values, set when the menu is first opened.
constexpr double kFirstSpacing = 0.01;  // MHz
constexpr double kFirstWidth = 1.5;     // MHz
constexpr int32_t kFirstN = 4;

// The cutoffs the store holds for a record just read.
constexpr int32_t kReadNSKB = 0, kReadNSKE = 5;

// Accepted ranges of the answers.
constexpr int kFewestPoints = 10;
// The finest spacing, MHz: the file writes frequencies with 4 decimals.
constexpr double kFinestSpacing = 0.0001;
constexpr int32_t kDecayAbove = -10;  // decay lengths must lie below this
constexpr double kNarrowestWidth = 0.01, kWidestWidth = 1000.0;  // MHz

class SynthesisMenu {
 public:
  SynthesisMenu(ProgramState& ps, Display& d, const std::string& DIRNAM)
      : ps_(ps), d_(d), sy_(ps.synth), st_(ps.store), DIRNAM_(DIRNAM) {
    c0_ = (d.NCOLS() - 80) / 2;
  }

  void run() {
    if (sy_.SBW == 0) sy_.SBW = kFirstWidth;
    if (sy_.SDF == 0) sy_.SDF = kFirstSpacing;
    if (sy_.NZSYN == 0) sy_.NZSYN = kFirstN;
    d_.WBKCOL(7);
    d_.WTXCOL(0);
    d_.WCURSOR(1);
    grid();
    std::string typed;  // what stands typed when the menu is shown again
    for (;;) {
      follow_outside_cutoffs();
      draw();
      std::string line;
      Pointer p;
      const Display::TypedEnd end = d_.read_line_or_pointer(&line, &p, typed);
      typed.clear();
      // ESC leaves the menu as ENTER alone does.
      if (end == Display::TypedEnd::kEsc) return;
      if (end == Display::TypedEnd::kPointer) {
        // A click on an item puts its number in the answer, a double click answers it;
        // anywhere else the answer stays as it was typed.
        const int item = item_at(p);
        if (item == 0 || p.kind == Pointer::Kind::kClick) {
          typed = item == 0 ? line : std::to_string(item);
          continue;
        }
        line = std::to_string(item);
      }
      std::vector<long long> v;
      if (!fmt::read_int_fields(line, 2, 1, &v)) continue;
      switch (v[0]) {
        case 0:
          return;
        case 1:
          spacing();
          break;
        case 2:
          decay();
          break;
        case 3:
          zero_filling();
          break;
        case 4:
          ps_.SMODE = ps_.SMODE >= 3 || ps_.SMODE < 1 ? 1 : ps_.SMODE + 1;
          break;
        case 5:
          width();
          break;
        case 6:
          cutoffs();
          break;
        case 7:
          sy_.ITICK = sy_.ITICK == 1 ? 0 : 1;
          break;
        case 8:
          sy_.INOSC = sy_.INOSC == 1 ? 0 : 1;
          break;
        case 9:
          synthesise();
          break;
        default:
          break;  // outside 0..9: the menu again
      }
    }
  }

 private:
  void grid() { synthesis_grid(sy_, st_.FPUMP[1], st_.FPUMP[st_.NSPEC]); }

  // The item (1..9) a click or double click points at: rows 6 to 13 hold items 1 to 8,
  // row 15 item 9; 0 elsewhere and for other pointer events.
  int item_at(const Pointer& p) const {
    if (p.kind != Pointer::Kind::kClick && p.kind != Pointer::Kind::kDoubleClick) return 0;
    const int r = d_.row_at(p.y);
    if (r >= 6 && r <= 13) return r - 5;
    return r == 15 ? 9 : 0;
  }

  void row(int r, const std::string& text) {
    d_.WTXPOS(r, c0_ + 1);
    d_.WTXOUT(text);
  }

  // Cutoffs set on another screen (not the current record's own cutoffs as read, and not
  // what this menu or its last synthesis left) switch the synthesis to those points.
  void follow_outside_cutoffs() {
    const int k = st_.cutoffs_slot;
    const bool as_read = k >= 1 && k <= st_.NSPEC
                             ? st_.NSKB == st_.NSKIPB[k] && st_.NSKE == st_.NSKIPE[k]
                             : st_.NSKB == kReadNSKB && st_.NSKE == kReadNSKE;
    const bool ours = st_.NSKB == sy_.NSKB_left && st_.NSKE == sy_.NSKE_left;
    if (as_read || ours) return;
    sy_.ICUTM = 1;
    sy_.ICUT1 = st_.NSKB + 1;
    sy_.ICUT2 = st_.NPTS - st_.NSKE;
    remember_cutoffs();
  }

  void remember_cutoffs() {
    sy_.NSKB_left = st_.NSKB;
    sy_.NSKE_left = st_.NSKE;
  }

  void draw() {
    using fmt::F;
    using fmt::I;
    d_.WBKCOL(7);
    d_.WTXCOL(0);
    d_.WCLEAR(0);
    row(2, "_____S y n t h e t i c   S p e c t r u m" + std::string(40, '_'));
    row(6, "      1:    Synthetic point spacing (MHz) =  " + F(sy_.SDF, 11, 4));
    d_.WTXPOS(6, c0_ + 60);
    d_.WTXOUT("(" + I(sy_.NSYN, 7) + " pts)");
    row(7, "      2:          Decay attenuation (-ve) =  " + I(ps_.NTAU, 6));
    row(8, "      3:                        n for FFT =  " + I(sy_.NZSYN, 6));
    row(9, "      4:                  Power/Amplitude =  " + fmt::X(5));
    d_.WTXCOL(13);
    d_.WTXOUT(smode_label(ps_.SMODE));
    d_.WTXCOL(0);
    row(10, "      5:      Full coaddition width (MHz) =  " + F(sy_.SBW, 11, 4));
    std::string cut = "      6:  Interf. cutoffs (auto/man =0/1) =  " + I(sy_.ICUTM, 6);
    if (sy_.ICUTM == 1) cut += "  -> use:" + I(sy_.ICUT1, 4) + " to" + I(sy_.ICUT2, 5);
    row(11, cut);
    row(12, "      7:        Ticks at pump frequencies =  " + I(sy_.ITICK, 6));
    row(13, "      8:    No intensity scaling by Naver =  " + I(sy_.INOSC, 6));
    row(15, "      9:                       SYNTHESISE" + fmt::X(9) +
                (ps_.spec.BLANK == 1 ? "spurious lines blanked" : "no blanking"));
    row(17, fmt::X(8) + "      Select 1-9 (ENTER=Exit) .....  ");
  }

  // A typed answer; false for an empty one or ESC, which keep the setting as it is.
  bool answer(std::string* line) {
    return d_.read_answer(line) && line->find_first_not_of(' ') != std::string::npos;
  }

  // One typed real in a 20-character field, read as typed; false if empty or unreadable.
  bool read_real(double* v) {
    std::string line;
    std::vector<double> f;
    if (!answer(&line) || !fmt::read_real_fields(line, 20, 1, &f)) return false;
    *v = f[0];
    return true;
  }

  // One typed whole number in a 10-character field; false if empty or unreadable.
  bool read_int(long long* v) {
    std::string line;
    std::vector<long long> f;
    if (!answer(&line) || !fmt::read_int_fields(line, 10, 1, &f)) return false;
    *v = f[0];
    return true;
  }

  // A grid of more points than SYN holds: what it needs, the limit, and a pause.
  void too_many_points(int64_t n) {
    d_.write("\n\n");
    d_.WTXCOL(15);
    d_.WBKCOL(12);
    d_.write("  **** ERROR:     You need" + fmt::I(n, 10) + " points in the synthetic spectrum");
    d_.WTXCOL(0);
    d_.WBKCOL(7);
    d_.write("\n          program limit is" + fmt::I(MAXSYN, 10) + " points\n\n" +
             "  Synthesis will be possible if you increase frequency step\n\n\n");
    wait_for_enter(d_);
  }

  // A spacing finer than the file's frequency column can tell apart.
  void too_fine(double v) {
    d_.write("\n\n");
    d_.WTXCOL(15);
    d_.WBKCOL(12);
    d_.write("  **** ERROR:     A spacing of" + fmt::E(v, 11, 4) + " MHz is too fine");
    d_.WTXCOL(0);
    d_.WBKCOL(7);
    d_.write("\n          the file gives frequencies to 4 decimals: points closer than\n" +
             fmt::X(10) + fmt::F(kFinestSpacing, 6, 4) + " MHz could not be told apart\n\n" +
             "  Synthesis will be possible with a spacing of at least " +
             fmt::F(kFinestSpacing, 6, 4) + " MHz\n\n\n");
    wait_for_enter(d_);
  }

  void spacing() {
    d_.write("\n\n      New point spacing for spectrum (MHz) =  ");
    double v;
    if (!read_real(&v) || !(v > 0)) return;
    if (v < kFinestSpacing) {
      too_fine(v);
      return;
    }
    const int64_t n = synthesis_points(sy_.span, v);
    if (n < kFewestPoints) return;
    if (n > MAXSYN) {
      too_many_points(n);
      return;
    }
    sy_.SDF = v;
    sy_.NSYN = n;
  }

  void decay() {
    const std::string in = fmt::X(5);
    d_.write(
        "\n\n" + in + "Interferograms can be multiplied by a decaying exponential function to\n" +
        in + "limit the effects of noise.\n\n" + in +
        "The (-ve) decay constant for the exponential is to be expressed as\n" + in +
        "the number of interferogram points and the default setting is a third\n" + in +
        "of average interferogram length.\n\n" + in + "New time-domain attenuation parameter =  ");
    long long v;
    if (!read_int(&v)) return;
    if (v == 0) {
      ps_.NTAU = 0;
    } else if (v < kDecayAbove && v >= INT32_MIN) {
      ps_.NTAU = static_cast<int32_t>(v);
    }
  }

  void zero_filling() {
    d_.write("\n\n                     New n for FFT (1...5) =  ");
    long long v;
    if (read_int(&v) && v >= 1 && v <= 5) sy_.NZSYN = static_cast<int32_t>(v);
  }

  void width() {
    d_.write("\n\n    New Coaddition (full) bandwidth (MHz)  =  ");
    double v;
    if (!read_real(&v) || !(v > kNarrowestWidth && v <= kWidestWidth)) return;
    sy_.SBW = v;
    grid();
  }

  void cutoffs() {
    if (sy_.ICUTM == 1) {
      sy_.ICUTM = 0;
      st_.NSKB = kReadNSKB;
      st_.NSKE = kReadNSKE;
      remember_cutoffs();
      return;
    }
    sy_.ICUTM = 1;
    const long long npts = st_.NPTS;
    for (;;) {
      d_.write(
          "\n\n    Specify FID cutoffs for synthesis (two comma separated\n"
          "    non-zero integer numbers I,J, such that I<J)\n\n"
          "    or type 0,0 for exit\n\n" +
          fmt::X(42) + "=  ");
      // LLONG_MIN cannot be typed (the reader refuses it): it marks a missing value.
      std::vector<long long> v{LLONG_MIN, LLONG_MIN};
      std::string line;
      // An empty answer or ESC keeps the automatic cutoffs, as 0,0 does.
      const bool given = answer(&line);
      if (given && (!fmt::read_free_ints(line, &v) || v[1] == LLONG_MIN)) continue;
      const long long i = given ? v[0] : 0, j = given ? v[1] : 0;
      if (i == 0 && j == 0) {
        sy_.ICUTM = 0;
        return;
      }
      if (i <= 0 || j > npts || j - i < npts / 20) continue;
      sy_.ICUT1 = static_cast<int32_t>(i);
      sy_.ICUT2 = static_cast<int32_t>(j);
      st_.NSKB = static_cast<int32_t>(i - 1);
      st_.NSKE = static_cast<int32_t>(npts - j);
      remember_cutoffs();
      return;
    }
  }

  void synthesise() {
    if (sy_.NSYN > MAXSYN) {
      too_many_points(sy_.NSYN);
      return;
    }
    d_.WCURSOR(0);
    SynthesisOutcome done;
    SYNTHS(sy_, st_, ps_.fft, ps_.spec, ps_.SMODE, ps_.NTAU, d_, &done);
    remember_cutoffs();
    synthetic_spectrum_output(ps_, d_, DIRNAM_, done);
    d_.WCURSOR(1);
  }

  ProgramState& ps_;
  Display& d_;
  SynthesisState& sy_;
  SpectrumStore& st_;
  const std::string& DIRNAM_;
  int c0_ = 0;
};

}  // namespace

void synthesis_menu(ProgramState& ps, Display& d, const std::string& DIRNAM) {
  SynthesisMenu(ps, d, DIRNAM).run();
}

}  // namespace torve
