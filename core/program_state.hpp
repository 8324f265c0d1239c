// Everything the program keeps for the whole run, created once at start-up and handed
// by reference to the driver and the screens.
#pragma once

#include <string>

#include "input/spectrum_store.hpp"
#include "processing/fft_state.hpp"
#include "screens/scale.hpp"

namespace torve {

// View of the Summary screen, kept for the whole run.
struct SummaryView {
  double FLEFT = 0, FRIGHT = 0;  // MHz; both 0 until the first drawing
  int ICUR = 1;
  double FCUR = 0;
  double DXPIX = 0;
  float YSCALE0 = 0;
  int ISTYLE = -1;  // -1 histogram, +1 spectrum
};

struct ProgramState {
  SpectrumStore store;
  FftState fft;
  int IFOUND = 0;
  std::string config_path;  // the configuration file looked up (named by the title screen)
  std::string DIRNAM;       // the directory the spectra were read from
  SummaryView summary;
  float YSCALE = 0;  // intensity scale of the Summary and Interferograms screens
  PlotScale plot;    // YBOT, YUNIT, YTICK of the plot drawn last
  int SMODE = 0;     // synthesis power/amplitude selection
};

}  // namespace torve
