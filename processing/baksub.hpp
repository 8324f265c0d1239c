// BAKSUB: background subtraction. The baseline is the record smoothed three times with a
// least-squares quadratic (Savitzky-Golay) filter over N points; the result is the
// pristine record minus that baseline.
#pragma once

#include <cstdint>

#include "input/spectrum_store.hpp"

namespace torve {

// The largest interval whose weights the routine keeps room for (the interferogram dialog
// accepts odd N up to 199). Longer intervals are clamped to the record as below.
constexpr int kMaxSmoothN = 2 * MAXPTS + 1;

// IWORK(1..NPTS) = IWORK0(i) - baseline(i). IWORK and IWORK0 hold the same record on
// entry; IWORK0 is not changed. Half-width d = N / 2; when d exceeds NPTS it is clamped to
// NPTS (N = 2d + 1), so every neighbour stays inside the once-mirrored record.
void BAKSUB(SpectrumStore& st, int N);

// The same arithmetic on plain arrays (1-based, element 0 unused): iwork is changed in
// place, iwork0 is read. BAKSUB calls this.
void baksub_arrays(int32_t* iwork, const int32_t* iwork0, int npts, int N);

// The routine exactly as the loops are written (point outer, filter index inner, index
// reflected per neighbour). Slow; it is kept as the reference the fast form must match
// bit for bit.
void baksub_plain(int32_t* iwork, const int32_t* iwork0, int npts, int N);

// The N smoothing weights WSG(1..N) for half-width d, in single precision.
void baksub_weights(int N, int d, float* wsg);

}  // namespace torve
