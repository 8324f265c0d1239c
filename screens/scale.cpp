#include "screens/scale.hpp"

#include <cmath>
#include <string>

#include "core/fmt.hpp"

namespace torve {

void MARSCA(Display& d, const PlotScale& sc, double FSCL, double FSCR, double FP, double SW) {
  double D = 100000.0;
  while (std::trunc((FSCR - FSCL) / D) < 15.0) D = D * 0.1;
  double t = std::trunc(FSCL / D) * D;
  if (t < FSCL) t = t + D;

  std::string label(80, ' ');
  d.WGRCOL(15);
  while (t <= FSCR) {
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
