// Intensity zoom keys (W/Z) kept within bounds: a scale driven to 0 or to infinity could
// never be brought back by the opposite key. A key whose whole step would leave the
// bounds does nothing, so every step taken can be undone by the opposite key.
#pragma once

namespace torve {

// The shared YSCALE of the Summary and Interferograms screens, in millivolts: real
// records lie between about 1e-8 mV (one nanovolt unit) and 1e7 mV.
constexpr float kMinYScale = 1e-12f;
constexpr float kMaxYScale = 1e12f;
// The vertical range of the FFT screen (power or amplitude units).
constexpr float kMinFftRange = 1e-30f;
constexpr float kMaxFftRange = 1e30f;

// Z (zoom out: the scale grows) and W (zoom in): by 1.1, and by 1.364 once more for the
// coarse key. False when the key was refused at a bound.
inline bool zoom_yscale(float* YSCALE, bool out, bool coarse) {
  float v = *YSCALE;
  if (out) {
    v *= 1.1f;
    if (coarse) v *= 1.364f;
  } else {
    v /= 1.1f;
    if (coarse) v /= 1.364f;
  }
  if (!(v >= kMinYScale && v <= kMaxYScale)) return false;
  *YSCALE = v;
  return true;
}

// VMAX = VMIN + (VMAX - VMIN) * f, applied `times` times; refused when the range would
// leave the bounds.
inline bool zoom_range(float VMIN, float* VMAX, float f, int times) {
  float v = *VMAX;
  for (int i = 0; i < times; ++i) v = VMIN + (v - VMIN) * f;
  const float range = v - VMIN;
  if (!(range >= kMinFftRange && range <= kMaxFftRange)) return false;
  *VMAX = v;
  return true;
}

}  // namespace torve
