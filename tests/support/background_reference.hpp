// A plain computation of the background subtraction for tests, written independently of
// the program's loops.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace torve::testing {

// The background subtraction written out plainly in the test: the record is extended by
// d mirrored points at each end (the edge point repeated), smoothed three times with the
// quadratic least-squares weights in single precision, truncated toward zero after each
// pass, and subtracted from the original.
inline std::vector<int32_t> background_reference(const std::vector<int32_t>& x0, int N) {
  const int n = static_cast<int>(x0.size());
  const int d = N / 2;
  const float g = static_cast<float>(3.0 / ((2.0 * d + 1) * (2.0 * d - 1) * (2.0 * d + 3)));
  const float h = static_cast<float>(3.0 * d * d + 3.0 * d - 1);
  std::vector<float> w;
  for (int t = -d; t < -d + N; ++t) w.push_back((h - static_cast<float>(5 * t * t)) * g);
  std::vector<int32_t> x = x0;
  for (int pass = 0; pass < 3; ++pass) {
    std::vector<int32_t> ext;
    for (int m = d - 1; m >= 0; --m) ext.push_back(x[m]);  // x_d .. x_1
    ext.insert(ext.end(), x.begin(), x.end());
    for (int m = 0; m < d; ++m) ext.push_back(x[n - 1 - m]);  // x_n .. x_{n-d+1}
    std::vector<int32_t> y(n);
    for (int i = 0; i < n; ++i) {
      float acc = 0.0f;
      for (int k = 0; k < N; ++k) acc += static_cast<float>(ext[i + k]) * w[k];
      y[i] = static_cast<int32_t>(std::trunc(acc));
    }
    x = y;
  }
  std::vector<int32_t> r(n);
  for (int i = 0; i < n; ++i) r[i] = x0[i] - x[i];
  return r;
}

}  // namespace torve::testing
