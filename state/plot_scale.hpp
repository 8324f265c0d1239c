// Plot values shared by the Summary and FFT screens and read by the frequency scale.
#pragma once

namespace torve {

struct PlotScale {
  double YBOT = 0;   // baseline
  double YUNIT = 0;  // 0.002 of the plot height
  double YTICK = 0;  // where ticks start
};

}  // namespace torve
