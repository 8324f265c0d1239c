#include "processing/baksub.hpp"

#include <algorithm>
#include <cstdint>

namespace torve {

namespace {

// Truncation toward zero. Sums beyond the int32 range (possible only for records near the
// int32 limits) saturate instead of overflowing; the bound is the largest float below 2^31.
// (Written with comparisons so that the compiler turns it into vector selects.)
inline int32_t trunc_to_int(float acc) {
  acc = acc < -2147483648.0f ? -2147483648.0f : acc;
  acc = acc > 2147483520.0f ? 2147483520.0f : acc;
  return static_cast<int32_t>(acc);
}

// Integer difference, saturated at the int32 limits.
int32_t sat_sub(int32_t a, int32_t b) {
  const int64_t r = static_cast<int64_t>(a) - b;
  return static_cast<int32_t>(std::clamp<int64_t>(r, INT32_MIN, INT32_MAX));
}

// out[i] = pristine[i] - out[i], saturated.
void subtract_all(const int32_t* pristine, int npts, int32_t* out) {
  for (int i = 0; i < npts; ++i) out[i] = sat_sub(pristine[i], out[i]);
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

// Points per block of the smoothing pass: the block's sums stay in vector registers while
// the filter index runs.
constexpr int kBlock = 64;

// One smoothing pass over the mirrored record held in `ext` (ext[m] is point m + 1 - d as
// float, m = 0..npts+N-2): sum[i] = sum over k of ext[i + k] * w[k], k ascending. The
// filter index is the outer loop and the points of a block the inner one, so the point
// loop vectorises; each point still sums its N products in the order k = 1..N.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx512f", "avx2", "default")))
#endif
void smooth_pass(const float* ext, const float* w, int N, int npts, float* sum) {
  int i0 = 0;
  for (; i0 + kBlock <= npts; i0 += kBlock) {
    float acc[kBlock] = {};
    for (int k = 0; k < N; ++k) {
      const float wk = w[k];
      const float* src = ext + i0 + k;
      for (int i = 0; i < kBlock; ++i) acc[i] = acc[i] + src[i] * wk;
    }
    for (int i = 0; i < kBlock; ++i) sum[i0 + i] = acc[i];
  }
  if (i0 < npts) {
    const int rest = npts - i0;
    float acc[kBlock] = {};
    for (int k = 0; k < N; ++k) {
      const float wk = w[k];
      const float* src = ext + i0 + k;
      for (int i = 0; i < rest; ++i) acc[i] = acc[i] + src[i] * wk;
    }
    for (int i = 0; i < rest; ++i) sum[i0 + i] = acc[i];
  }
}

// The pass result as integers, and the mirrored float record for the next pass.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx512f", "avx2", "default")))
#endif
void truncate_all(const float* sum, int npts, int32_t* out) {
  for (int i = 0; i < npts; ++i) out[i] = trunc_to_int(sum[i]);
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
  alignas(64) static thread_local float sum[MAXPTS];
  baksub_weights(N, d, wsg);
  const int next = npts + N - 1;  // mirrored points needed: i - d .. i + N - 1 - d
  for (int pass = 0; pass < 3; ++pass) {
    // The record in the middle, the mirrored neighbours at both ends.
    for (int i = 1; i <= npts; ++i) ext[i - 1 + d] = static_cast<float>(iwork[i]);
    for (int m = 0; m < d; ++m) ext[m] = static_cast<float>(iwork[reflect(m + 1 - d, npts)]);
    for (int m = npts + d; m < next; ++m) {
      ext[m] = static_cast<float>(iwork[reflect(m + 1 - d, npts)]);
    }
    smooth_pass(ext, wsg + 1, N, npts, sum);
    truncate_all(sum, npts, iwork + 1);
  }
  subtract_all(iwork0 + 1, npts, iwork + 1);
}

void BAKSUB(SpectrumStore& st, int N) {
  baksub_arrays(st.IWORK.data(), st.IWORK0.data(), st.NPTS, N);
  st.IWORK_changed();
}

}  // namespace torve
