// The amplitude profile as the reading loop measured it before its one backward pass:
// each of the seven ranges scanned on its own, point by point in single precision. Kept
// as the reference the fast form must match bit for bit.
#pragma once

#include <algorithm>
#include <cstdint>

namespace torve::testing {

// iw[1..npts]; range j from point nskb + 20 (j - 4) to npts, starts below 1 repeating
// point 1.
inline void reference_amplitude_profile(const int32_t* iw, int npts, int nskb, float ystep,
                                        float* ampseg) {
  for (int j = 1; j <= 7; ++j) {
    const int start = nskb + 20 * (j - 4);
    float amin = 1.4e9f, amax = -1.4e9f;
    for (int i = start; i <= npts; ++i) {
      const float v = static_cast<float>(iw[std::max(i, 1)]);
      amin = std::min(amin, v);
      amax = std::max(amax, v);
    }
    ampseg[j] = (amax - amin) * ystep * 1000.0f;
  }
}

}  // namespace torve::testing
