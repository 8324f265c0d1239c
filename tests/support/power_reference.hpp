// A plain computation of the transform's power spectrum for tests, written independently
// of the program's estimator.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

namespace torve::testing {

// Power spectrum of an integer record as the transform is defined: the used points
// pts[nskb+1 .. npts-nske] filled up to NFILL with the last one, that value subtracted,
// zero-filled to T = 2**n NFILL = 2M points; entry j of the complex input is
// w(j) (x(j) + i x(M+j)) for j <= M and w(j) x(j) beyond, with the triangle
// w(j) = 1 - |(j-1) - M| / M; C = its unscaled transform with exp(+2 pi i (j-1)(k-1)/2M);
// PWR(J) = (|C(J)|^2 + |C(2M+2-J)|^2) / (4M E), E the window energy (PWR(1) from C(1)
// alone). Here in double precision by direct sums, for J = lo..hi.
inline std::vector<double> reference_power(const int32_t* pts, int npts, int nskb, int nske, int n,
                                           int lo, int hi) {
  const int count = npts - nske - nskb;
  int nfill = 256;
  while (nfill < count) nfill *= 2;
  const int T = nfill << n, M = T / 2;
  std::vector<double> x(static_cast<size_t>(T) + 1, 0.0);
  for (int i = 1; i <= nfill; ++i) x[static_cast<size_t>(i)] = pts[nskb + std::min(i, count)];
  const double v = x[static_cast<size_t>(nfill)];
  for (int i = 1; i <= nfill; ++i) x[static_cast<size_t>(i)] -= v;
  auto w = [&](int j) { return 1 - std::fabs(double((j - 1) - M)) / M; };
  double E = 0;
  for (int j = 1; j <= 2 * M; ++j) E += w(j) * w(j);
  const double pi = std::acos(-1.0);
  // C(k): only the first NFILL entries carry data.
  auto C = [&](int k) {
    std::complex<double> c = 0;
    for (int j = 1; j <= std::min(nfill, T); ++j) {
      const double im = j <= M ? x[static_cast<size_t>(M + j)] : 0.0;
      const double ph = 2 * pi * std::fmod(double(j - 1) * (k - 1), T) / T;
      c += w(j) * std::complex<double>(x[static_cast<size_t>(j)], im) *
           std::complex<double>(std::cos(ph), std::sin(ph));
    }
    return c;
  };
  std::vector<double> out;
  for (int J = lo; J <= hi; ++J) {
    double p = std::norm(C(J));
    if (J > 1) p += std::norm(C(2 * M + 2 - J));
    out.push_back(p / (4.0 * M * E));
  }
  return out;
}

}  // namespace torve::testing
