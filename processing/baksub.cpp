#include "processing/baksub.hpp"

#include <algorithm>
#include <cstdint>

namespace torve {

namespace {

// Truncation toward zero, saturated so that an out-of-range sum cannot wrap.
int32_t trunc_to_int(float acc) {
  if (acc >= 2147483648.0f) return INT32_MAX;
  if (acc <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(acc);
}

// Integer difference, saturated at the int32 limits.
int32_t sat_sub(int32_t a, int32_t b) {
  const int64_t r = static_cast<int64_t>(a) - b;
  return static_cast<int32_t>(std::clamp<int64_t>(r, INT32_MIN, INT32_MAX));
}

// Half-point mirror at both ends: 0 -> 1, -1 -> 2, ...; npts+1 -> npts, ...
int reflect(int j, int npts) {
  if (j <= 0) j = -j + 1;
  if (j > npts) j = 2 * npts - j + 1;
  return j;
}

void clamp_interval(int npts, int* N, int* d) {
  *d = *N / 2;
  if (*d > npts) {
    *d = npts;
    *N = 2 * *d + 1;
  }
}

// One smoothing pass over the mirrored record held in `ext` (ext[m] is point m + 1 - d as
// float, m = 0..npts+2d-1): out[i] = sum over k of ext[i + k] * w[k], k ascending. The
// filter index is the outer loop so that the point loop vectorises; each point still sums
// its N products in the order k = 1..N.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void smooth_pass(const float* ext, const float* w, int N, int npts, float* acc) {
  for (int i = 0; i < npts; ++i) acc[i] = 0.0f;
  for (int k = 0; k < N; ++k) {
    const float wk = w[k];
    const float* src = ext + k;
    for (int i = 0; i < npts; ++i) acc[i] = acc[i] + src[i] * wk;
  }
}

}  // namespace

void baksub_weights(int N, int d, float* wsg) {
  const double dd = d;
  const float g = static_cast<float>(3.0 / ((2 * dd + 1) * (2 * dd - 1) * (2 * dd + 3)));
  const float h = static_cast<float>(3 * dd * dd + 3 * dd - 1);
  for (int k = 1; k <= N; ++k) {
    const int t = k - 1 - d;
    wsg[k] = (h - static_cast<float>(5 * t * t)) * g;
  }
}

void baksub_plain(int32_t* iwork, const int32_t* iwork0, int npts, int N) {
  if (npts < 1) return;
  int d;
  clamp_interval(npts, &N, &d);
  static thread_local float wsg[kMaxSmoothN + 1];
  static thread_local int32_t itmp[MAXPTS + 1];
  baksub_weights(N, d, wsg);
  for (int pass = 0; pass < 3; ++pass) {
    for (int i = 1; i <= npts; ++i) itmp[i] = iwork[i];
    for (int i = 1; i <= npts; ++i) {
      float acc = 0.0f;
      for (int k = 1; k <= N; ++k) {
        const int j = reflect(i + (k - 1) - d, npts);
        acc = acc + static_cast<float>(itmp[j]) * wsg[k];
      }
      iwork[i] = trunc_to_int(acc);
    }
  }
  for (int i = 1; i <= npts; ++i) iwork[i] = sat_sub(iwork0[i], iwork[i]);
}

void baksub_arrays(int32_t* iwork, const int32_t* iwork0, int npts, int N) {
  if (npts < 1) return;
  npts = std::min(npts, MAXPTS);
  int d;
  clamp_interval(npts, &N, &d);
  if (N < 1) {
    // No filter: a zero baseline.
    for (int i = 1; i <= npts; ++i) iwork[i] = iwork0[i];
    return;
  }
  // Scratch sized for the longest record and interval; d <= npts keeps the mirrored
  // record within 3 * MAXPTS points.
  alignas(64) static thread_local float wsg[kMaxSmoothN + 1];
  alignas(64) static thread_local float ext[3 * MAXPTS + 1];
  alignas(64) static thread_local float acc[MAXPTS];
  baksub_weights(N, d, wsg);
  const int next = npts + N - 1;  // mirrored points needed: i - d .. i + N - 1 - d
  for (int pass = 0; pass < 3; ++pass) {
    for (int m = 0; m < next; ++m) ext[m] = static_cast<float>(iwork[reflect(m + 1 - d, npts)]);
    smooth_pass(ext, wsg + 1, N, npts, acc);
    for (int i = 0; i < npts; ++i) iwork[i + 1] = trunc_to_int(acc[i]);
  }
  for (int i = 1; i <= npts; ++i) iwork[i] = sat_sub(iwork0[i], iwork[i]);
}

void BAKSUB(SpectrumStore& st, int N) {
  baksub_arrays(st.IWORK.data(), st.IWORK0.data(), st.NPTS, N);
}

}  // namespace torve
