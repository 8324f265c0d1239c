// The power spectrum of an integer record as the FFT engine defines it, computed plainly
// in double precision for tests: used points, filled with the last one up to NFILL, that
// value subtracted, zero-filled to 2**n NFILL, packed as z(j) = x(j) + i x(M+j), weighted
// by the triangle 1 - |(j-1) - M| / M, transformed with the +i sign, the power of entries
// J and 2M+2-J, divided by 4M times the window energy and scaled by 16**(n-4).
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

namespace torve::testing {

// Plain recursive double-precision FFT with the +i sign: X(k) = sum x(j) e^{+2 pi i jk/N}.
inline void fft_double(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  if (n == 1) return;
  std::vector<std::complex<double>> even(n / 2), odd(n / 2);
  for (size_t i = 0; i < n / 2; ++i) {
    even[i] = a[2 * i];
    odd[i] = a[2 * i + 1];
  }
  fft_double(even);
  fft_double(odd);
  const double pi = std::acos(-1.0);
  for (size_t k = 0; k < n / 2; ++k) {
    const std::complex<double> w =
        std::polar(1.0, 2.0 * pi * static_cast<double>(k) / static_cast<double>(n));
    a[k] = even[k] + w * odd[k];
    a[k + n / 2] = even[k] - w * odd[k];
  }
}

// pts[1..npts] (element 0 unused), cutoffs nskb and nske, filling parameter n. Returns the
// power at J = 1..M in elements 1..M (element 0 unused).
inline std::vector<double> reference_power(const int32_t* pts, int npts, int nskb, int nske,
                                           int n) {
  const int count = std::max(0, npts - nskb - nske);
  int nfill = 256;
  while (nfill < count) nfill *= 2;
  const int total = nfill << n;
  const int M = total / 2;
  std::vector<double> x(static_cast<size_t>(total) + 1, 0.0);  // 1-based
  for (int i = 1; i <= nfill; ++i) x[i] = count == 0 ? 0.0 : pts[nskb + std::min(i, count)];
  const double v = x[nfill];
  for (int i = 1; i <= nfill; ++i) x[i] -= v;
  std::vector<std::complex<double>> z(2 * static_cast<size_t>(M));
  double energy = 0;
  for (int j = 1; j <= 2 * M; ++j) {
    const double w = 1.0 - std::abs(static_cast<double>(j - 1 - M)) / M;
    energy += w * w;
    const double re = x[j];
    const double im = M + j <= total ? x[M + j] : 0.0;
    z[j - 1] = std::complex<double>(re, im) * w;
  }
  fft_double(z);
  std::vector<double> p(static_cast<size_t>(M) + 1, 0.0);
  p[1] = std::norm(z[0]);
  for (int J = 2; J <= M; ++J) p[J] = std::norm(z[J - 1]) + std::norm(z[2 * M + 1 - J]);
  const double scale = std::pow(16.0, n - 4) / (4.0 * M * energy);
  for (int J = 1; J <= M; ++J) p[J] *= scale;
  return p;
}

// The same power for J = lo..hi only (element 0 holds J = lo).
inline std::vector<double> reference_power(const int32_t* pts, int npts, int nskb, int nske, int n,
                                           int lo, int hi) {
  const std::vector<double> all = reference_power(pts, npts, nskb, nske, n);
  return std::vector<double>(all.begin() + lo, all.begin() + hi + 1);
}

}  // namespace torve::testing
