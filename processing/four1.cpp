#include "processing/four1.hpp"

#include <cmath>
#include <cstdint>
#include <vector>

namespace torve {

namespace {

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
    const float tr = (c) * (rj) - (s) * (ij); \
    const float ti = (c) * (ij) + (s) * (rj); \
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

// Wide stages: independent butterflies of one group side by side, vectorised over k.
__attribute__((always_inline)) inline void wide_group(float* __restrict ri, float* __restrict ii,
                                                      float* __restrict rj, float* __restrict ij,
                                                      int h, const float* __restrict c,
                                                      const float* __restrict s) {
  for (int k = 0; k < h; ++k) {
    TORVE_BUTTERFLY(ri[k], ii[k], rj[k], ij[k], c[k], s[k]);
  }
}

__attribute__((always_inline)) inline void run_stages(float* __restrict re, float* __restrict im,
                                                      int K, const float* __restrict c,
                                                      const float* __restrict s) {
  int h = 1;
  if (h < K) small_stage<1>(re, im, K, c + 1, s + 1), h = 2;
  if (h < K) small_stage<2>(re, im, K, c + 2, s + 2), h = 4;
  if (h < K) small_stage<4>(re, im, K, c + 4, s + 4), h = 8;
  for (; h < K; h *= 2) {
    for (int g = 0; g < K; g += 2 * h) {
      wide_group(re + g, im + g, re + g + h, im + g + h, h, c + h, s + h);
    }
  }
}

__attribute__((target("avx2"))) void run_stages_avx2(float* re, float* im, int K, const float* c,
                                                     const float* s) {
  run_stages(re, im, K, c, s);
}

void run_stages_base(float* re, float* im, int K, const float* c, const float* s) {
  run_stages(re, im, K, c, s);
}

bool have_avx2() {
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes;
}

}  // namespace

void FOUR1(float* d, int K, int isign, float* re, float* im) {
  if (!valid_length(K)) return;
  if (isign != 1 && isign != -1) {
    FOUR1_plain(d, K, isign);
    return;
  }
  // Bit reversal while splitting: entry i takes entry rev(i), the permutation the
  // exchanges of the reference loop produce. j runs through the reversed indices.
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
  const Twiddles& tw = twiddles(isign);
  if (have_avx2()) {
    run_stages_avx2(re, im, K, tw.c.data(), tw.s.data());
  } else {
    run_stages_base(re, im, K, tw.c.data(), tw.s.data());
  }
  for (int i = 0; i < K; ++i) {
    d[1 + 2 * i] = re[i];
    d[2 + 2 * i] = im[i];
  }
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
