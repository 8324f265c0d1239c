// The frequency scale under a spectrum plot: ticks in the band below the baseline and
// MHz labels in the text row above the last one.
#pragma once

#include "display/display.hpp"
#include "state/plot_scale.hpp"

namespace torve {

// FSCL, FSCR: absolute MHz at the plot edges; FP: pump frequency (0 on the absolute
// axis); SW: 0 for an absolute MHz axis, else the IF axis in kHz with the pump at 30 MHz.
void MARSCA(Display& d, const PlotScale& ps, double FSCL, double FSCR, double FP, double SW);

}  // namespace torve
