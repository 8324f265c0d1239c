// Spectrum synthesis: every interferogram of the store transformed with common settings,
// the band of width SBW around its pump frequency interpolated onto one common frequency
// grid of spacing SDF, and the contributions of all spectra added point by point into the
// broadband spectrum SYN. Arrays are 1-based.
#pragma once

#include <cstdint>
#include <vector>

#include "core/zeroed_vector.hpp"
#include "display/console.hpp"
#include "input/spectrum_store.hpp"
#include "processing/display_spectrum.hpp"
#include "processing/fft_state.hpp"

namespace torve {

// Capacity of the synthetic spectrum (2,000,000 points, not 2**21).
constexpr int32_t MAXSYN = 2000000;

struct SynthesisState {
  // Settings of the menu, kept for the whole run. 0 until the menu is first opened, which
  // sets SDF 0.01, SBW 1.5 and NZSYN 4.
  double SDF = 0;     // MHz, synthetic point spacing
  int32_t NZSYN = 0;  // n of the zero filling (1..5), used silently
  double SBW = 0;     // MHz, full coaddition width around each pump frequency
  int32_t ICUTM = 0;  // interferogram cutoffs: 0 each record's own, 1 points ICUT1..ICUT2
  int32_t ICUT1 = 0, ICUT2 = 0;
  int32_t ITICK = 0;  // "Ticks at pump frequencies": shown and toggled, nothing else
  int32_t INOSC = 0;  // 1: no intensity scaling by the number of averages

  // The grid, derived from the settings and the pump frequencies (synthesis_grid).
  double SF0 = 0;    // MHz, frequency of SYN(1)
  double span = 0;   // MHz
  int64_t NSYN = 0;  // points of the grid; may exceed MAXSYN, the synthesis then refuses

  // SYN[1..NSYN]; its pages are taken from the system only when a synthesis uses them.
  ZeroedVector<double> SYN = ZeroedVector<double>(MAXSYN + 1);

  // Threads that transform the records: 0 for every hardware thread, 1 for the calling
  // thread alone. The result is the same whatever the number.
  int threads = 0;

  // The current cutoffs (NSKB, NSKE) as the menu or the last synthesis left them; -1 when
  // they have not set any. Cutoffs that differ from these were set on another screen.
  int32_t NSKB_left = -1, NSKE_left = -1;
};

// The 2-character label of a synthesis mode: "P ", "A " or "Am".
const char* smode_label(int32_t SMODE);

// Integer part of span/SDF + 1, the number of grid points; saturates far above MAXSYN
// instead of overflowing.
int64_t synthesis_points(double span, double SDF);

// SF0 = FPUMP(1) - SBW/2, span = FPUMP(NSPEC) + SBW/2 - SF0, NSYN.
void synthesis_grid(SynthesisState& sy, double fpump_first, double fpump_last);

// Loads the record of store position p as the synthesis transforms it: NPTS, the cutoffs
// (the record's own in auto mode; points ICUT1..ICUT2 in manual mode, a record shorter
// than ICUT2 up to its end), YSTEP, XSTEP, and IWORK scaled by 1000/NAVERK (truncated,
// single precision; a header without averages counts as one) unless INOSC is 1, weighted
// by exp(i/NTAU) when NTAU is negative.
void load_synthesis_record(SpectrumStore& st, const SynthesisState& sy, int p, int32_t NTAU);

// Coadds one display spectrum SPEC(1..NSP), point j at fp - 30 + (j-1)*s MHz, onto
// SYN(1..NSYN) over the band fp -+ SBW/2 by three-point Lagrange interpolation, nodes and
// weights in double precision, so that the nodes are the spectrum's own points. Grid
// points outside 1..NSYN, and those whose nearest spectrum point is the first or the
// last, receive nothing.
void coadd(SynthesisState& sy, double fp, const float* SPEC, int32_t NSP, double s);

// Loads the record of position p and transforms it silently with n = NZSYN (lowered
// while the transform would not fit). False, with nothing transformed, when its cutoffs
// leave no point of the record (manual cutoffs beyond its end): it is left out.
bool transform_synthesis_record(SynthesisState& sy, SpectrumStore& st, FftState& fs, int p,
                                int32_t NTAU, Console& con);

// The noise level of the noise-corrected mode: the noise estimate of the display
// preparation over the whole baseband, 0..50000 kHz, of the power spectrum in fs.
double synthesis_noise_level(const FftState& fs);

// The display spectrum of the transformed record in fs as the synthesis coadds it: modes 1
// and 2 as the display preparation makes them over 0..50000 kHz (blanking included); mode 3
// every point, blanked ones too, max(0, sqrt|PWR - PNOISE| - 0.707 sqrt(PNOISE)) with the
// level given. ds is work space: its SPEC, PNOISE and ANOFF are overwritten.
void prepare_synthesis_spectrum(const FftState& fs, DisplaySpectrum& ds, int32_t SMODE,
                                double PNOISE);

// The number of threads a synthesis with these settings transforms on.
int synthesis_threads(const SynthesisState& sy);

// prepare_synthesis_spectrum into ds, coadded at the pump frequency fp (MHz).
void coadd_synthesis_record(SynthesisState& sy, const FftState& fs, DisplaySpectrum& ds, double fp,
                            int32_t SMODE, double PNOISE);

// One spectrum of the synthesis, a function of its record, the settings and the noise
// level PNOISE (mode 3 only) alone: transform_synthesis_record, then
// coadd_synthesis_record. False when the record is left out.
bool synthesise_position(SynthesisState& sy, SpectrumStore& st, FftState& fs, DisplaySpectrum& ds,
                         int p, int32_t SMODE, int32_t NTAU, double PNOISE, Console& con);

// What a synthesis did, for the header of its file and the completion screen.
struct SynthesisOutcome {
  int used = 0;           // spectra coadded
  int left_out = 0;       // spectra whose cutoffs leave no point of their record
  int32_t NSKB = 0;       // points skipped at the beginning of the last spectrum used
  int32_t last_used = 0;  // the last point in use of that spectrum
  int32_t n = 0;          // the filling parameter its transform used
  int32_t decay = 0;      // the decay applied: NTAU when negative, else 0
  double PNOISE = 0;      // mode 3: the noise level of every spectrum
};

// The whole synthesis: SYN(1..NSYN) = 0, two blank rows, then for every position its
// number in a field of 5 (a running count; the console is polled after each) and its
// contribution. In mode 3 the noise level is estimated once, from the first spectrum
// used, and stays the same for all. The records are transformed on synthesis_threads(sy)
// threads and coadded in position order by the calling thread, so that SYN is bit for
// bit that of one thread; the console is used by the calling thread only, and polled
// while it waits. The store's current record and the engine state end as after the
// last position. The display spectrum's own noise level (PNOISE and
// ANOFF, kept for the FFT screen) is as before afterwards. False, with nothing changed,
// when NSYN is not within 1..MAXSYN.
bool SYNTHS(SynthesisState& sy, SpectrumStore& st, FftState& fs, DisplaySpectrum& ds, int32_t SMODE,
            int32_t NTAU, Console& con, SynthesisOutcome* out = nullptr);

}  // namespace torve
