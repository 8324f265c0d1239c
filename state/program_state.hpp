// Everything the program keeps for the whole run, created once at start-up and handed
// by reference to the driver and the screens.
#pragma once

#include <cstdint>
#include <string>

#include "input/spectrum_store.hpp"
#include "processing/display_spectrum.hpp"
#include "processing/extremes.hpp"
#include "processing/fft_state.hpp"
#include "processing/line_search.hpp"
#include "processing/peak.hpp"
#include "processing/synthesis.hpp"
#include "state/plot_scale.hpp"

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

// What a spectrum was transformed from: the working record (by its change count), the
// cutoffs and the filling parameter n.
struct SpectrumSource {
  uint64_t record = 0;
  int32_t NSKB = -1, NSKE = -1, n = -1;
  bool operator==(const SpectrumSource&) const = default;
};

// The working record and the cutoffs as they stand now, transformed with n.
inline SpectrumSource record_now(const SpectrumStore& st, int32_t n) {
  return {st.IWORK_changes, st.NSKB, st.NSKE, n};
}

// The horizontal view of a plot with a frequency marker (FFT and Broadband screens): the
// window's edges and the marker, on the plot's own axis.
struct MarkedWindow {
  double XLEFT = 0, XRIGHT = 0;
  double XMARK = 0;  // 0 = never set
  double XMEM = 0;   // marker position remembered by the centring key
};

// The vertical range of such a plot, which the keys W, Z and R change.
struct PlotRange {
  float VMIN = 0, VMAX = 1e-20f;  // vertical range of the plot
  float VAUTO = 1e-20f;           // VMAX of the last automatic scale, restored by R
};

// View of the FFT screen, kept for the whole run so that a later visit, also to another
// spectrum, starts from the window, marker, vertical range and mode it was left with. The
// window and the marker are in kHz on the IF axis.
struct FftView : MarkedWindow, PlotRange {
  int DMODE = 0;             // 1 power, 2 amplitude, 3 amplitude modified; 0 at start
  bool keep_scale = false;   // set by the noise-refine arrows: next full redraw keeps VMAX
  SpectrumSource made_from;  // what the spectrum on display was transformed from
};

// View of the Single interferogram screen. The cursor step lasts for one visit of the FFT
// screen (set on each entry there); the range of the points in use, found by the last
// drawing, lasts for the whole run (0 and 0 before the first). `measured` tells whether
// that drawing belongs to the current visit of the FFT screen, and so to the spectrum on
// it: every entry to the FFT screen clears it, every drawing sets it.
struct InterferogramView {
  float CSTEP = 0;  // cursor step, points
  int32_t IMIN = 0, IMAX = 0;
  bool measured = false;
};

// The line catalogue: the search settings of the command line, the catalogue of the last
// search of the run (its lines stay marked on the frequency axis until the next search),
// where it was written, and the highlighted line of the catalogue screen.
struct CatalogueState {
  double min_snr = kDefaultMinSnr;
  double doppler_ratio = kLearnDopplerRatio;  // < 0: learned from the campaign
  LineCatalogue last;
  std::string path;         // the file written, or meant to be
  std::string write_error;  // why it could not be written; empty when it was
  int row = 0;              // highlighted line, 0-based
  int top = 0;              // the line shown in the first row of the list
};

// The last synthesis of the run as the Broadband screen shows it: its grid (SYN itself
// stays in the synthesis state until the next synthesis), the pyramid of its extremes,
// and the screen's view (window and marker in absolute MHz), its vertical range (the
// base), and the last two lines measured on it.
struct BroadbandState : PlotRange {
  bool made = false;  // a synthesis ran in this run
  double SF0 = 0;     // MHz, frequency of SYN(1)
  double SDF = 0;     // MHz, point spacing
  int64_t NSYN = 0;
  int32_t SMODE = 1;  // the mode it was made in (its label)
  int used = 0;       // spectra coadded
  ExtremesPyramid extremes;
  MarkedWindow view;
  PeakState peak;               // the last two lines measured here (QCUT is the FFT screen's)
  BisectorArrays<double> work;  // the fit's working arrays
};

struct ProgramState {
  SpectrumStore store;
  FftState fft;
  int IFOUND = 0;
  std::string config_path;  // the configuration file looked up (named by the title screen)
  // Why the configured window is not used although the file is there: it cannot be read,
  // or its window size (on line config_line) cannot be used. The title screen says so.
  std::string config_problem;
  int config_line = 0;
  std::string DIRNAM;  // the directory the spectra were read from
  // The line list: empty for the list of the spectra directory (the current one).
  std::string line_list_path;
  SummaryView summary;
  float YSCALE = 0;      // intensity scale of the Summary and Interferograms screens
  PlotScale plot;        // YBOT, YUNIT, YTICK of the plot drawn last
  int SMODE = 0;         // synthesis power/amplitude selection
  DisplaySpectrum spec;  // SPEC, PNOISE, BLANK
  PeakState peak;        // QCUT, the bisector arrays and the last two measured peaks
  int32_t NTAU = 0;      // decay weighting "n.tau" (0 = none)
  FftView fftview;
  InterferogramView intview;
  SynthesisState synth;  // the synthesis menu's settings and the synthetic spectrum SYN
  CatalogueState catalogue;
  BroadbandState broadband;
};

// The settings of a line search in this state: the command line's threshold and Doppler
// ratio, the synthesis menu's coaddition width (its first value before the menu was
// opened), and the decay weighting of the FFT screen.
inline LineSearchSettings line_search_settings(const ProgramState& ps) {
  LineSearchSettings s;
  s.min_snr = ps.catalogue.min_snr;
  s.doppler_ratio = ps.catalogue.doppler_ratio;
  if (ps.synth.SBW > 0) s.SBW = ps.synth.SBW;
  s.NTAU = ps.NTAU;
  s.threads = ps.synth.threads;
  return s;
}

}  // namespace torve
