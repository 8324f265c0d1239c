#include "screens/scale.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/fmt.hpp"

namespace torve {

namespace {

// The scale of a sane window has fewer than 150 ticks; this bounds any window.
constexpr int kMaxTicks = 2000;

// The smallest tick step that still moves a frequency of the window: a step below the
// spacing of representable numbers there would leave the tick frequency where it is.
double smallest_step(double FSCL, double FSCR) {
  const double m = std::max(std::fabs(FSCL), std::fabs(FSCR));
  return 4 * (std::nextafter(m, HUGE_VAL) - m);
}

}  // namespace

void MARSCA(Display& d, const PlotScale& sc, double FSCL, double FSCR, double FP, double SW) {
  std::string label(80, ' ');
  d.WGRCOL(15);
  // A window without width (or not a number) gets no ticks.
  const bool drawable = std::isfinite(FSCL) && std::isfinite(FSCR) && FSCR > FSCL;
  double D = 100000.0;
  const double least = drawable ? smallest_step(FSCL, FSCR) : D;
  while (drawable && std::trunc((FSCR - FSCL) / D) < 15.0 && D * 0.1 > least) D = D * 0.1;
  double t = std::trunc(FSCL / D) * D;
  if (t < FSCL) t = t + D;

  for (int ticks = 0; drawable && t <= FSCR && ticks < kMaxTicks; ++ticks) {
    const long long n = fmt::nint(t / D);
    const bool major = n == fmt::nint(10.0 * std::trunc(0.1 * static_cast<double>(n)));
    double length = 5.0;
    if (major) {
      length = 13.0;
      const int L = static_cast<int>((t - FSCL) / (FSCR - FSCL) * 80.0);
      if (L >= 4 && L <= 75 && (L <= 7 || label[L - 6 - 1] == ' ')) {
        label.replace(static_cast<size_t>(L - 3 - 1), 8, fmt::F(t, 8, 1));
      }
    }
    const double x = SW == 0 ? t : (t + 30.0 - FP) * 1000.0;
    d.WMOVEW(x, sc.YTICK);
    d.WLINEW(x, sc.YBOT - length * sc.YUNIT);
    t = t + D;
  }
  d.WTXCOL(1);
  d.WBKCOL(7);
  d.WTXPOS(d.NROWS() - 1, 1);
  d.WTXOUT(label);
}

}  // namespace torve
