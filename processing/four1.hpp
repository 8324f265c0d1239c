// FOUR1: in-place radix-2 complex FFT on single-precision data with the twiddle factors
// carried by a double-precision recurrence and rounded to single for each butterfly group.
#pragma once

#include <cstring>

#include "processing/fft_state.hpp"

namespace torve {

// Transforms d[1..2K] in place (1-based; entry j = d[2j-1] + i*d[2j]), K a power of two,
// 2 <= K <= MAXFFT. C(k) = sum_j c(j)*exp(isign*2*pi*i*(j-1)*(k-1)/K), unscaled.
// re and im are scratch arrays of at least K floats (0-based). The result is bit for bit
// that of FOUR1_plain: every butterfly does the same operations on the same values, only
// independent butterflies run in another order, on split real/imaginary arrays.
// Does nothing if K is not such a power of two.
void FOUR1(float* d, int K, int isign, float* re, float* im);

// FOUR1 compiled for the base instruction set only, as it runs on processors without AVX2
// (FOUR1 chooses at run time); same arguments and results.
void FOUR1_base(float* d, int K, int isign, float* re, float* im);

// FOUR1 of a zero-filled record: K = 2**n * NF complex entries (NF a power of two,
// 0 <= n <= 8, K <= MAXFFT) of which entry j (1-based) holds the real value a[j-1] for
// j <= NF, every other real and imaginary part being +0. Leaves bit for bit what FOUR1
// leaves in CBUF, split into re[0..K-1] and im[0..K-1]; d itself is not needed. The first
// n stages, whose butterflies only ever meet zeros, are replaced by their exact result.
// False, with nothing done, when the sizes do not qualify.
bool FOUR1_zero_filled(const float* a, int NF, int n, int isign, float* re, float* im);
// The same for the base instruction set only (FOUR1_zero_filled chooses at run time).
bool FOUR1_zero_filled_base(const float* a, int NF, int n, int isign, float* re, float* im);

// The transform of fs.CBUF(1..2K), with the state's scratch arrays.
void FOUR1(FftState& fs, int K, int isign);

// The reference loop exactly as the arithmetic is stated: bit reversal by exchanges, then
// for each stage the twiddle recurrence outside and the butterflies of one twiddle inside.
void FOUR1_plain(float* d, int K, int isign);

namespace simd {

// Eight floats processed together; the operators act on each element with the same
// single-precision operation as on a float, so results are unchanged.
typedef float v8 __attribute__((vector_size(32)));

// Vectors travel by reference only: these helpers are inlined into both instruction-set
// variants and must not depend on how a vector argument is passed.
__attribute__((always_inline)) inline void load8(v8& v, const float* p) {
  std::memcpy(&v, p, sizeof v);
}

__attribute__((always_inline)) inline void store8(float* p, const v8& v) {
  std::memcpy(p, &v, sizeof v);
}

}  // namespace simd

}  // namespace torve
