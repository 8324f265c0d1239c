// Opening one spectrum of the store on the FFT screen, from any screen that lists spectra.
#pragma once

#include "display/display.hpp"
#include "state/program_state.hpp"

namespace torve {

// The spectrum at frequency-order `position` on the FFT screen, as key O of the Summary
// screen opens it: the current point spacing and volts per unit of its record, its list
// entry in the visited colour. Returns when the FFT screen is left.
void open_spectrum(ProgramState& ps, Display& d, int position);

// The same with the FFT window centred on f_mhz (absolute MHz) and the marker on it. The
// window keeps the width it has (the first window's 10 MHz before the first visit) and is
// shifted, then cut, to stay within the spectrum, 0 to the Nyquist frequency.
void open_spectrum_at(ProgramState& ps, Display& d, int position, double f_mhz);

}  // namespace torve
