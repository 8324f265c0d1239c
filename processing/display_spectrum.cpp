#include "processing/display_spectrum.hpp"

#include <algorithm>
#include <cmath>

namespace torve {

namespace {

// Nearest integer, halves away from zero.
long long nint(double v) { return static_cast<long long>(std::round(v)); }

// Zeroes SPEC[lo..hi], kept inside 1..NSP.
void zero_band(std::vector<float>& spec, long long lo, long long hi, int nsp) {
  lo = std::max(lo, 1LL);
  hi = std::min(hi, static_cast<long long>(nsp));
  for (long long j = lo; j <= hi; ++j) spec[j] = 0.0f;
}

double modified_amplitude(float pwr, double pnoise, double anoff) {
  return std::max(0.0, std::sqrt(std::fabs(static_cast<double>(pwr) - pnoise)) - anoff);
}

}  // namespace

double estimate_noise(const FftState& fs, double FLO, double FHI) {
  const int nsp = std::min(fs.NSP, MAXFFT);
  const std::vector<float>& pwr = fs.PWR;
  if (nsp <= 0) return 0.0;

  // The window: a = first point at or beyond FLO; the scan stops at the first point (from
  // a on) at or beyond FHI - DFFT, and c is the point before it.
  int a = 0, c = 0;
  bool stopped = false;
  double sum = 0.0;
  long long count = 0;
  for (int j = 1; j <= nsp; ++j) {
    const double x = (j - 1) * fs.DFFT;
    if (a == 0) {
      if (x < FLO) continue;
      a = j;
    }
    if (x >= FHI - fs.DFFT) {
      stopped = true;
      c = j - 1;
      break;
    }
    sum += pwr[j];
    ++count;
  }
  if (a == 0 || !stopped || c == 0) {
    // No usable window: the whole spectrum.
    a = 1;
    c = nsp;
    sum = 0.0;
    for (int j = 1; j <= nsp; ++j) sum += pwr[j];
    count = nsp;
  }

  // Points above twice the window mean (strong lines) stay out of the noise level. A
  // window narrower than one step holds no point in the first pass and has no usable
  // threshold: its points a and a - 1 then all count.
  const bool have_threshold = count > 0;
  const double threshold = have_threshold ? 2.0 * sum / static_cast<double>(count) : 0.0;
  const int step = c >= a ? 1 : -1;
  double kept_sum = 0.0;
  long long kept = 0;
  for (int j = a;; j += step) {
    const double p = pwr[j];
    if (!have_threshold || !(p > threshold)) {
      kept_sum += p;
      ++kept;
    }
    if (j == c) break;
  }
  return kept > 0 ? kept_sum / static_cast<double>(kept) : 0.0;
}

void PPSET(DisplaySpectrum& ds, const FftState& fs, const double& FLO, const double& FHI,
           const int32_t& MODE) {
  const int nsp = std::min(fs.NSP, MAXFFT);
  std::vector<float>& spec = ds.SPEC;
  const std::vector<float>& pwr = fs.PWR;

  switch (MODE) {
    case kModePower:
      for (int j = 1; j <= nsp; ++j) spec[j] = pwr[j];
      break;
    case kModeAmplitude:
      for (int j = 1; j <= nsp; ++j) spec[j] = pwr[j] > 0.0f ? std::sqrt(pwr[j]) : 0.0f;
      break;
    case kModeAmplitudeModified:
      if (ds.PNOISE == 0.0) ds.PNOISE = estimate_noise(fs, FLO, FHI);
      ds.ANOFF = std::sqrt(ds.PNOISE) * kAnoffPerRootNoise;
      modified_amplitude_from(ds, fs, 1);
      break;
    default:
      break;  // SPEC kept; blanking only
  }

  // The first fiftieth of the Nyquist interval (zero frequency and the slow baseline).
  const long long k = nint(nsp / 50.0);
  if (k > 0) zero_band(spec, 1, k, nsp);

  if (ds.BLANK == 1) {
    for (const PointBand& band : spurious_bands(nsp, MODE)) zero_band(spec, band.lo, band.hi, nsp);
  }
}

std::array<PointBand, FSPUR.size()> spurious_bands(int32_t NSP, int32_t MODE) {
  long long b = nint(0.2 * NSP / 50.0);
  // Spurious lines are wider relative to the peak in the amplitude displays.
  if (MODE != kModePower) b = static_cast<long long>(std::trunc(b * 1.35));
  std::array<PointBand, FSPUR.size()> bands;
  for (size_t i = 0; i < FSPUR.size(); ++i) {
    const long long centre = nint((FSPUR[i] + 30.0) * NSP / 50.0);
    bands[i] = {centre - b, centre + b};
  }
  return bands;
}

void modified_amplitude_from(DisplaySpectrum& ds, const FftState& fs, long long first) {
  const int nsp = std::min(fs.NSP, MAXFFT);
  for (long long i = std::max(first, 1LL); i <= nsp; ++i)
    ds.SPEC[i] = static_cast<float>(modified_amplitude(fs.PWR[i], ds.PNOISE, ds.ANOFF));
}

void refine_modified_amplitude(DisplaySpectrum& ds, const FftState& fs) {
  ds.ANOFF = std::sqrt(ds.PNOISE) * kAnoffPerRootNoise;
  modified_amplitude_from(ds, fs, nint(std::min(fs.NSP, MAXFFT) / 50.0));
}

}  // namespace torve
