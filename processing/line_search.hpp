// The line search: every record of the campaign transformed as the FFT screen shows it on
// entry, its peaks found and measured with the same bisector fit as key O, Doppler doublets
// recognised, and every line listed once with its best measurement. No screen code: the
// running count goes through the console it is handed, so it runs headless as well.
//
// Definitions (the catalogue file and the README state them too):
//   r        the resolution of a record: 1 / (used points x point spacing), in kHz.
//   noise    sigma, the root-mean-square noise amplitude: sqrt(median power / ln 2) over
//            every fourth point of the whole spectrum, leaving out the points set to 0 (the
//            blanked ones). For pure noise the power of a point is exponentially
//            distributed, so its median is ln 2 times its mean; lines, their wings and
//            their ringing take too few points to move it.
//   lift     the amplitude of a maximum over the local level: the larger of the median
//            amplitudes over 4r to 12r on either side, less the median amplitude of noise
//            alone, sqrt(ln 2) sigma (never below 0), is taken off. This takes out the wings
//            and far ringing of a stronger line under the peak.
//   snr      lift / sigma; a peak needs at least the threshold.
//   ringing  a maximum within 4r of a stronger one whose lift is below a quarter of that
//            one's, plus 3 sigma for the noise, is a side maximum of the stronger line.
//   resolved a maximum whose power does not fall to half its height on both sides before
//            the spectrum rises above it (the lowest cut of the bisector fit) is part of a
//            stronger neighbour, not a line of its own.
//   spurious the bands of the blanking table, widened by 12r, hold no line.
// Peaks of one record form a Doppler doublet when their splitting / mean frequency lies
// within 20 % of the ratio and their amplitudes within a factor 3. Sightings closer than
// 3 fit errors, 2 kHz or the width of the narrower peak are one line; a single peak on a
// component of a doublet seen elsewhere belongs to that doublet; two single lines next to
// each other that no record saw together, at the distance of the ratio, are the two
// components of one doublet.
#pragma once

#include <cstdint>
#include <vector>

#include "display/console.hpp"
#include "input/spectrum_store.hpp"
#include "processing/display_spectrum.hpp"
#include "processing/fft_state.hpp"

namespace torve {

constexpr double kDefaultMinSnr = 6.0;
// The Doppler ratio: learned from the campaign unless given.
constexpr double kLearnDopplerRatio = -1.0;
// Splittings larger than this fraction of the frequency are never taken for Doppler pairs
// (a beam of 7.5 km/s).
constexpr double kMaxDopplerRatio = 5e-5;

struct LineSearchSettings {
  double min_snr = kDefaultMinSnr;
  // Splitting / mean frequency of a Doppler doublet: > 0 given, 0 no doublets formed,
  // kLearnDopplerRatio (< 0) learned from the campaign.
  double doppler_ratio = kLearnDopplerRatio;
  double SBW = 1.5;      // MHz: peaks are looked for within SBW/2 of each pump frequency
  int32_t NTAU = 0;      // decay weighting applied to every record, as on the FFT screen
  int progress_row = 0;  // console row of the running count; 0 for none
  int threads = 0;       // records measured on this many threads (0: one for each core)
};

// One line as one record shows it: a single peak, or a Doppler doublet (two peaks).
struct LineSighting {
  int position = 0;       // store position of the record (pump order)
  double freq = 0;        // MHz: the line; for a doublet the mean, as key = gives it
  double err = 0;         // kHz: fit error; for a doublet sqrt(e1**2 + e2**2) / 2
  double split = 0;       // kHz: distance of the two components, as key = gives it; NaN if single
  double snr = 0;         // for a doublet that of the weaker component
  double fwhh = 0;        // kHz: full width at half height (doublet: mean of the two)
  double height = 0;      // power at the top, display units (doublet: mean of the two)
  double f1 = 0, f2 = 0;  // MHz: the components, lower first (single: both freq)
  double err1 = 0, err2 = 0;  // kHz: their fit errors
  bool doublet() const { return f1 != f2; }
};

// One entry of the catalogue: a line with the numbers of its sighting of highest
// signal-to-noise ratio (doublet sightings before single ones) and the number of records
// that saw it.
struct CatalogueLine {
  LineSighting best;
  int sightings = 0;
};

enum class RatioSource {
  kGiven,     // from the settings
  kLearned,   // median over the clearest isolated pairs of the campaign
  kNotFound,  // to be learned, but too few agreeing pairs: no doublets formed
  kOff,       // given as 0: no doublets formed
};

struct LineCatalogue {
  bool searched = false;  // false until the first search
  LineSearchSettings settings;
  bool blanked = false;  // spurious lines were blanked in the spectra
  int records = 0;       // spectra searched
  int peaks = 0;         // peaks measured
  double ratio = 0;      // Doppler ratio used (0: none)
  RatioSource ratio_source = RatioSource::kNotFound;
  int ratio_pairs = 0;               // pairs the ratio was learned from
  std::vector<CatalogueLine> lines;  // in frequency order
};

// Searches every record of the store in pump order. Uses fs and ds as working arrays (as a
// synthesis does) and ds.BLANK as the FFT screen does; the current-spectrum values of the
// store (NPTS, cutoffs, steps) are left as they were, IWORK and IWORK0 hold the last record.
// Writes the running count at settings.progress_row and polls the console after each record.
// The records are measured on settings.threads threads and taken in pump order: the
// catalogue and the state it leaves are the same whatever the number.
LineCatalogue find_lines(SpectrumStore& st, FftState& fs, DisplaySpectrum& ds,
                         const LineSearchSettings& settings, Console& con);

// The noise level sigma of the display spectrum ds.SPEC[1..NSP] (power): sqrt(median of
// every fourth point that is not 0 / ln 2); 0 without such points. `scratch` is work
// space.
double noise_level(const FftState& fs, const DisplaySpectrum& ds, std::vector<float>& scratch);

}  // namespace torve
