// The display spectrum: what the screens draw instead of the raw power spectrum. PPSET
// turns PWR into SPEC in one of three display modes, takes the noise floor off in the
// modified-amplitude mode, and blanks the zero-frequency region and, when the blanking
// switch is on, five narrow bands that hold known spurious lines. Arrays are 1-based.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "processing/fft_state.hpp"

namespace torve {

// Display modes (the screens' DMODE and the synthesis' own mode setting).
enum DisplayMode : int32_t {
  kModePower = 1,
  kModeAmplitude = 2,
  kModeAmplitudeModified = 3,  // "Amplitude modified": noise floor taken off
};

// Spurious-line positions in units of the Nyquist interval / 50, relative to position 30
// (with 10 ns sampling: offsets from the pump frequency in MHz).
constexpr std::array<double, 5> FSPUR = {-23.75, -17.5, -11.25, 7.5, 13.75};

// The amplitude offset ANOFF of the modified amplitude per square root of PNOISE.
constexpr double kAnoffPerRootNoise = 0.707;

struct DisplaySpectrum {
  std::vector<float> SPEC = std::vector<float>(MAXFFT + 1, 0.0f);  // SPEC[1..NSP]
  double PNOISE = 0;  // noise level in power units; 0 = not yet estimated
  double ANOFF = 0;   // 0.707 * sqrt(PNOISE), recomputed by every mode-3 call
  int32_t BLANK = 0;  // 1 = blank the spurious lines; anything else = off (0 at start)
};

// The points of one band of spectrum points, 1-based and inclusive; not limited to 1..NSP.
struct PointBand {
  long long lo = 0, hi = 0;
};

// The five bands of known spurious lines that PPSET blanks in display mode MODE when BLANK
// is 1: around nint((FSPUR + 30) * NSP / 50), nint(0.2 * NSP / 50) points to each side,
// widened by 1.35 in the amplitude modes.
std::array<PointBand, FSPUR.size()> spurious_bands(int32_t NSP, int32_t MODE);

// Builds ds.SPEC[1..fs.NSP] from fs.PWR for MODE (1 power, 2 amplitude, 3 modified
// amplitude; any other value keeps SPEC and only blanks). FLO..FHI (kHz on the PWR axis)
// is the window for the noise estimate, made only in mode 3 while PNOISE is 0. Then
// blanks SPEC[1..nint(NSP/50)] and, if BLANK is 1, the five spurious-line bands.
// Entries above NSP keep their older values.
void PPSET(DisplaySpectrum& ds, const FftState& fs, const double& FLO, const double& FHI,
           const int32_t& MODE);

// The noise estimate alone: mean of the PWR points of the window FLO..FHI that are not
// above twice the window mean (whole spectrum when the window holds no point).
// Does not change PNOISE; PPSET stores the result.
double estimate_noise(const FftState& fs, double FLO, double FHI);

// SPEC(i) = max(0, sqrt|PWR(i) - PNOISE| - ANOFF) for i = first..NSP with the PNOISE and
// ANOFF the state holds now: double precision, stored in single. Other points keep their
// values.
void modified_amplitude_from(DisplaySpectrum& ds, const FftState& fs, long long first);

// The FFT screen's noise refinement in mode 3 (up/down arrows): after PNOISE changed,
// SPEC(i) = max(0, sqrt|PWR(i) - PNOISE| - 0.707 sqrt(PNOISE)) for i = nint(NSP/50)..NSP;
// points below keep their values, no new estimate and no new blanking.
void refine_modified_amplitude(DisplaySpectrum& ds, const FftState& fs);

}  // namespace torve
