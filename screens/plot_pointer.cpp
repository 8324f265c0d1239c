/*
 * Derives the plot rectangle and axis from the display's size, and wheel-zooms a window about a
 * coordinate.
 */
#include "screens/plot_pointer.hpp"

#include <algorithm>
#include <cmath>

namespace torve {

PlotRect plot_rect(const Display& d) {
  const int h = d.CHRHGT();
  return PlotRect{2, 2 * h - 2, d.WIDTH() - 2, d.HEIGHT() - 2 * h + 2};
}

PlotAxis plot_axis(const Display& d, double left, double right) {
  const PlotRect r = plot_rect(d);
  return PlotAxis{r.x1, r.x2, left, right};
}

void wheel_zoom(const PlotAxis& a, double x, int steps, double narrowest, double* left,
                double* right) {
  const double width = a.right - a.left;
  double w = width * std::pow(kWheelZoom, steps);
  // Only narrowing is floored: width 100, narrowest 70, two steps in give 70, not 64.
  if (steps > 0) w = std::max(w, std::min(narrowest, width));
  // x keeps its fraction of the width.
  const double share = width > 0 ? (x - a.left) / width : 0.5;
  *left = x - share * w;
  *right = *left + w;
}

}  // namespace torve
