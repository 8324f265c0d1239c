#include "processing/four1.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace torve {

namespace {

using simd::load8;
using simd::store8;
using simd::v8;

bool valid_length(int K) { return K >= 2 && K <= MAXFFT && (K & (K - 1)) == 0; }

// Twiddle factors of every stage, as the recurrence produces them and rounded to single
// precision: stage with half-length h (h complex entries between the two inputs of a
// butterfly) uses c[h + k], s[h + k] for k = 0..h-1. They depend on h and the sign only,
// not on the transform length, so one table serves every K.
struct Twiddles {
  std::vector<float> c, s;
  explicit Twiddles(int isign) : c(MAXFFT, 0.0f), s(MAXFFT, 0.0f) {
    for (int h = 1; h < MAXFFT; h *= 2) {
      const int L = 2 * h;
      const double theta = 6.28318530717959 / static_cast<double>(isign * L);
      const double wtemp = std::sin(0.5 * theta);
      const double alpha = -2.0 * wtemp * wtemp;
      const double beta = std::sin(theta);
      double wr = 1.0, wi = 0.0;
      for (int k = 0; k < h; ++k) {
        c[h + k] = static_cast<float>(wr);
        s[h + k] = static_cast<float>(wi);
        const double oc = wr, os = wi;
        wr = (oc * alpha + oc) - os * beta;
        wi = beta * oc + (alpha * os + os);
      }
    }
  }
};

const Twiddles& twiddles(int isign) {
  static const Twiddles plus(1);
  static const Twiddles minus(-1);
  return isign > 0 ? plus : minus;
}

// One butterfly, the operations in the order of the reference loop.
#define TORVE_BUTTERFLY(ri, ii, rj, ij, c, s) \
  do {                                        \
    const auto tr = (c) * (rj) - (s) * (ij);  \
    const auto ti = (c) * (ij) + (s) * (rj);  \
    (rj) = (ri)-tr;                           \
    (ij) = (ii)-ti;                           \
    (ri) = (ri) + tr;                         \
    (ii) = (ii) + ti;                         \
  } while (0)

// Stages with few butterflies per group: the group loop outside, the fixed count inside.
template <int H>
__attribute__((always_inline)) inline void small_stage(float* __restrict re, float* __restrict im,
                                                       int K, const float* __restrict c,
                                                       const float* __restrict s) {
  for (int g = 0; g < K; g += 2 * H) {
    for (int k = 0; k < H; ++k) {
      TORVE_BUTTERFLY(re[g + k], im[g + k], re[g + k + H], im[g + k + H], c[k], s[k]);
    }
  }
}

// One stage of half-length h on all groups, vectorised over the butterflies of a group.
__attribute__((always_inline)) inline void wide_stage(float* __restrict re, float* __restrict im,
                                                      int K, int h, const float* __restrict c,
                                                      const float* __restrict s) {
  for (int g = 0; g < K; g += 2 * h) {
    float* __restrict r0 = re + g;
    float* __restrict i0 = im + g;
    float* __restrict r1 = re + g + h;
    float* __restrict i1 = im + g + h;
#pragma GCC ivdep
    for (int k = 0; k < h; ++k) {
      TORVE_BUTTERFLY(r0[k], i0[k], r1[k], i1[k], c[k], s[k]);
    }
  }
}

// Two consecutive stages (h and 2h) in one pass over the data: each group of 4h entries
// gets its stage-h butterflies and then its stage-2h butterflies while in registers.
__attribute__((always_inline)) inline void wide_stage_pair(
    float* __restrict re, float* __restrict im, int K, int h, const float* __restrict c1,
    const float* __restrict s1, const float* __restrict c2, const float* __restrict s2) {
  for (int g = 0; g < K; g += 4 * h) {
    float* __restrict r0 = re + g;
    float* __restrict i0 = im + g;
    float* __restrict r1 = re + g + h;
    float* __restrict i1 = im + g + h;
    float* __restrict r2 = re + g + 2 * h;
    float* __restrict i2 = im + g + 2 * h;
    float* __restrict r3 = re + g + 3 * h;
    float* __restrict i3 = im + g + 3 * h;
#pragma GCC ivdep
    for (int k = 0; k < h; ++k) {
      float xr0 = r0[k], xi0 = i0[k], xr1 = r1[k], xi1 = i1[k];
      float xr2 = r2[k], xi2 = i2[k], xr3 = r3[k], xi3 = i3[k];
      TORVE_BUTTERFLY(xr0, xi0, xr1, xi1, c1[k], s1[k]);
      TORVE_BUTTERFLY(xr2, xi2, xr3, xi3, c1[k], s1[k]);
      TORVE_BUTTERFLY(xr0, xi0, xr2, xi2, c2[k], s2[k]);
      TORVE_BUTTERFLY(xr1, xi1, xr3, xi3, c2[h + k], s2[h + k]);
      r0[k] = xr0, i0[k] = xi0, r1[k] = xr1, i1[k] = xi1;
      r2[k] = xr2, i2[k] = xi2, r3[k] = xr3, i3[k] = xi3;
    }
  }
}

// Rows become columns: out[l][e] = in[e][l].
__attribute__((always_inline)) inline void transpose8(v8 (&m)[8]) {
  v8 t[8], u[8];
  for (int i = 0; i < 8; i += 2) {
    t[i] = __builtin_shufflevector(m[i], m[i + 1], 0, 8, 1, 9, 4, 12, 5, 13);
    t[i + 1] = __builtin_shufflevector(m[i], m[i + 1], 2, 10, 3, 11, 6, 14, 7, 15);
  }
  for (int i = 0; i < 8; i += 4) {
    u[i] = __builtin_shufflevector(t[i], t[i + 2], 0, 1, 8, 9, 4, 5, 12, 13);
    u[i + 1] = __builtin_shufflevector(t[i], t[i + 2], 2, 3, 10, 11, 6, 7, 14, 15);
    u[i + 2] = __builtin_shufflevector(t[i + 1], t[i + 3], 0, 1, 8, 9, 4, 5, 12, 13);
    u[i + 3] = __builtin_shufflevector(t[i + 1], t[i + 3], 2, 3, 10, 11, 6, 7, 14, 15);
  }
  for (int i = 0; i < 4; ++i) {
    m[i] = __builtin_shufflevector(u[i], u[i + 4], 0, 1, 2, 3, 8, 9, 10, 11);
    m[i + 4] = __builtin_shufflevector(u[i], u[i + 4], 4, 5, 6, 7, 12, 13, 14, 15);
  }
}

constexpr int kRev3[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The largest group of entries that one value fills in a zero-filled transform.
constexpr int kMaxGroup = 256;

// Reverses the low `bits` bits of x (bits <= 16).
inline int reverse_bits(int x, int bits) {
  unsigned v = static_cast<unsigned>(x);
  v = ((v & 0x5555u) << 1) | ((v >> 1) & 0x5555u);
  v = ((v & 0x3333u) << 2) | ((v >> 2) & 0x3333u);
  v = ((v & 0x0F0Fu) << 4) | ((v >> 4) & 0x0F0Fu);
  v = ((v & 0x00FFu) << 8) | ((v >> 8) & 0x00FFu);
  return static_cast<int>(v >> (16 - bits));
}

// Bit reversal fused with the first three stages (K >= 64). Output block b (entries
// 8b..8b+7) holds inputs rev3(e)*(K/8) + rev(b) for e = 0..7; eight blocks whose reversed
// indices r0..r0+7 are consecutive are done side by side (one block per vector element),
// so every load is contiguous; a transposition puts each block back in order.
__attribute__((always_inline)) inline void first_three_stages(const float* __restrict d, int K,
                                                              float* __restrict re,
                                                              float* __restrict im,
                                                              const float* __restrict c,
                                                              const float* __restrict s) {
  const int n3 = K / 8;
  int bits = 0;
  while ((1 << bits) < n3) ++bits;
  for (int r0 = 0; r0 < n3; r0 += 8) {
    v8 xr[8], xi[8];  // [element of the block], one block per vector element
    for (int e = 0; e < 8; ++e) {
      const float* src = d + 1 + 2 * (kRev3[e] * n3 + r0);
      v8 a, b;
      load8(a, src);
      load8(b, src + 8);
      xr[e] = __builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14);
      xi[e] = __builtin_shufflevector(a, b, 1, 3, 5, 7, 9, 11, 13, 15);
    }
    // Stage h = 1: pairs (2t, 2t+1), twiddle 1.
    for (int t = 0; t < 8; t += 2) {
      TORVE_BUTTERFLY(xr[t], xi[t], xr[t + 1], xi[t + 1], c[1], s[1]);
    }
    // Stage h = 2: pairs (g+k, g+k+2), twiddle 2+k.
    for (int g = 0; g < 8; g += 4) {
      for (int k = 0; k < 2; ++k) {
        TORVE_BUTTERFLY(xr[g + k], xi[g + k], xr[g + k + 2], xi[g + k + 2], c[2 + k], s[2 + k]);
      }
    }
    // Stage h = 4: pairs (k, k+4), twiddle 4+k.
    for (int k = 0; k < 4; ++k) {
      TORVE_BUTTERFLY(xr[k], xi[k], xr[k + 4], xi[k + 4], c[4 + k], s[4 + k]);
    }
    transpose8(xr);
    transpose8(xi);
    for (int l = 0; l < 8; ++l) {
      const int b = reverse_bits(r0 + l, bits);
      store8(re + 8 * b, xr[l]);
      store8(im + 8 * b, xi[l]);
    }
  }
}

// Bit reversal while splitting: entry i takes entry rev(i), the permutation the exchanges
// of the reference loop produce. j runs through the reversed indices.
__attribute__((always_inline)) inline void reverse_split(const float* __restrict d, int K,
                                                         float* __restrict re,
                                                         float* __restrict im) {
  for (int i = 0, j = 0; i < K; ++i) {
    re[i] = d[1 + 2 * j];
    im[i] = d[2 + 2 * j];
    int m = K >> 1;
    while (m >= 1 && (j & m)) {
      j ^= m;
      m >>= 1;
    }
    j |= m;
  }
}

// The stages from half-length h on (h a power of two), on the split arrays.
__attribute__((always_inline)) inline void later_stages(float* __restrict re, float* __restrict im,
                                                        int K, int h, const float* __restrict c,
                                                        const float* __restrict s) {
  if (h == 1 && h < K) small_stage<1>(re, im, K, c + 1, s + 1), h = 2;
  if (h == 2 && h < K) small_stage<2>(re, im, K, c + 2, s + 2), h = 4;
  if (h == 4 && h < K) small_stage<4>(re, im, K, c + 4, s + 4), h = 8;
  for (; 2 * h < K; h *= 4) wide_stage_pair(re, im, K, h, c + h, s + h, c + 2 * h, s + 2 * h);
  if (h < K) wide_stage(re, im, K, h, c + h, s + h);
}

__attribute__((always_inline)) inline void transform(float* __restrict d, int K,
                                                     float* __restrict re, float* __restrict im,
                                                     const float* __restrict c,
                                                     const float* __restrict s) {
  int h;
  if (K >= 64) {
    first_three_stages(d, K, re, im, c, s);
    h = 8;
  } else {
    reverse_split(d, K, re, im);
    h = 1;
  }
  later_stages(re, im, K, h, c, s);
  for (int i = 0; i < K; ++i) {
    d[1 + 2 * i] = re[i];
    d[2 + 2 * i] = im[i];
  }
}

// The first n stages on a group of G = 2**n entries whose first entry is (a, +0) and all
// others (+0, +0), butterfly by butterfly as the reference loop does them: the group's
// outputs, for the value a given.
void first_stages_of_one_value(float a, int G, const float* c, const float* s, float* gre,
                               float* gim) {
  for (int i = 0; i < G; ++i) gre[i] = gim[i] = 0.0f;
  gre[0] = a;
  for (int h = 1; h < G; h *= 2) {
    for (int g = 0; g < G; g += 2 * h) {
      for (int k = 0; k < h; ++k) {
        TORVE_BUTTERFLY(gre[g + k], gim[g + k], gre[g + k + h], gim[g + k + h], c[h + k], s[h + k]);
      }
    }
  }
}

// The transform of a zero-filled record (see FOUR1_zero_filled). After bit reversal the
// value a[r] stands at the start of group rev(r) of G = K / NF entries, all else zero; in
// the first n stages every butterfly meets a zero partner, so each group becomes its
// value repeated, with imaginary parts that are signed zeros in a pattern fixed by the
// twiddles (pim). A value that is itself a zero spreads as the zeros of the same stages
// (pre_pz, pre_nz for +0 and -0). The groups are written in order, each taking its value
// from the bit-reversed place.
__attribute__((always_inline)) inline void zero_filled(const float* __restrict a, int NF, int G,
                                                       int K, float* __restrict re,
                                                       float* __restrict im,
                                                       const float* __restrict c,
                                                       const float* __restrict s) {
  float pre_one[kMaxGroup], pim[kMaxGroup], pre_pz[kMaxGroup], pre_nz[kMaxGroup], junk[kMaxGroup];
  first_stages_of_one_value(1.0f, G, c, s, pre_one, pim);
  first_stages_of_one_value(0.0f, G, c, s, pre_pz, junk);
  first_stages_of_one_value(-0.0f, G, c, s, pre_nz, junk);
  int bits = 0;
  while ((1 << bits) < NF) ++bits;
  for (int g = 0; g < NF; ++g) {
    const float v = a[reverse_bits(g, bits)];
    float* __restrict gre = re + static_cast<size_t>(g) * G;
    float* __restrict gim = im + static_cast<size_t>(g) * G;
    if (v != 0.0f) {
      for (int i = 0; i < G; ++i) gre[i] = v;
    } else {
      const float* z = std::signbit(v) ? pre_nz : pre_pz;
      for (int i = 0; i < G; ++i) gre[i] = z[i];
    }
    for (int i = 0; i < G; ++i) gim[i] = pim[i];
  }
  later_stages(re, im, K, G, c, s);
}

__attribute__((target("avx2"))) void transform_avx2(float* d, int K, float* re, float* im,
                                                    const float* c, const float* s) {
  transform(d, K, re, im, c, s);
}

void transform_base(float* d, int K, float* re, float* im, const float* c, const float* s) {
  transform(d, K, re, im, c, s);
}

__attribute__((target("avx2"))) void zero_filled_avx2(const float* a, int NF, int G, int K,
                                                      float* re, float* im, const float* c,
                                                      const float* s) {
  zero_filled(a, NF, G, K, re, im, c, s);
}

void zero_filled_base(const float* a, int NF, int G, int K, float* re, float* im, const float* c,
                      const float* s) {
  zero_filled(a, NF, G, K, re, im, c, s);
}

bool have_avx2() {
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes;
}

}  // namespace

namespace {

// The fast transform on split arrays; `wide` picks the AVX2 kernels.
void four1_split(float* d, int K, int isign, float* re, float* im, bool wide) {
  if (!valid_length(K)) return;
  if (isign != 1 && isign != -1) {
    FOUR1_plain(d, K, isign);
    return;
  }
  const Twiddles& tw = twiddles(isign);
  if (wide) {
    transform_avx2(d, K, re, im, tw.c.data(), tw.s.data());
  } else {
    transform_base(d, K, re, im, tw.c.data(), tw.s.data());
  }
}

}  // namespace

void FOUR1(float* d, int K, int isign, float* re, float* im) {
  four1_split(d, K, isign, re, im, have_avx2());
}

void FOUR1_base(float* d, int K, int isign, float* re, float* im) {
  four1_split(d, K, isign, re, im, false);
}

namespace {

bool zero_filled_split(const float* a, int NF, int n, int isign, float* re, float* im, bool wide) {
  if (NF < 1 || n < 0 || n > 8 || (NF & (NF - 1)) != 0 || (isign != 1 && isign != -1)) {
    return false;
  }
  const int64_t K = static_cast<int64_t>(NF) << n;
  if (K < 2 || K > MAXFFT) return false;
  const Twiddles& tw = twiddles(isign);
  const int G = 1 << n;
  if (wide) {
    zero_filled_avx2(a, NF, G, static_cast<int>(K), re, im, tw.c.data(), tw.s.data());
  } else {
    zero_filled_base(a, NF, G, static_cast<int>(K), re, im, tw.c.data(), tw.s.data());
  }
  return true;
}

}  // namespace

bool FOUR1_zero_filled(const float* a, int NF, int n, int isign, float* re, float* im) {
  return zero_filled_split(a, NF, n, isign, re, im, have_avx2());
}

bool FOUR1_zero_filled_base(const float* a, int NF, int n, int isign, float* re, float* im) {
  return zero_filled_split(a, NF, n, isign, re, im, false);
}

void FOUR1(FftState& fs, int K, int isign) {
  FOUR1(fs.CBUF.data(), K, isign, fs.FRE.data(), fs.FIM.data());
}

void FOUR1_plain(float* d, int K, int isign) {
  const int N = 2 * K;
  // Bit reversal.
  int j = 1;
  for (int i = 1; i < N; i += 2) {
    if (j > i) {
      float t = d[j];
      d[j] = d[i];
      d[i] = t;
      t = d[j + 1];
      d[j + 1] = d[i + 1];
      d[i + 1] = t;
    }
    int m = N / 2;
    while (m >= 2 && j > m) {
      j -= m;
      m /= 2;
    }
    j += m;
  }
  // Butterflies.
  int L = 2;
  while (N > L) {
    const int step = 2 * L;
    const double theta = 6.28318530717959 / static_cast<double>(isign * L);
    const double wtemp = std::sin(0.5 * theta);
    const double alpha = -2.0 * wtemp * wtemp;
    const double beta = std::sin(theta);
    double c = 1.0, s = 0.0;
    for (int m = 1; m < L; m += 2) {
      const float cf = static_cast<float>(c), sf = static_cast<float>(s);
      for (int i = m; i <= N; i += step) {
        const int jj = i + L;
        const float tr = cf * d[jj] - sf * d[jj + 1];
        const float ti = cf * d[jj + 1] + sf * d[jj];
        d[jj] = d[i] - tr;
        d[jj + 1] = d[i + 1] - ti;
        d[i] = d[i] + tr;
        d[i + 1] = d[i + 1] + ti;
      }
      const double oc = c, os = s;
      c = (oc * alpha + oc) - os * beta;
      s = beta * oc + (alpha * os + os);
    }
    L = step;
  }
}

}  // namespace torve
