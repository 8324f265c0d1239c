// The silent transform as the FFT engine computed it before its zero-filled short way:
// the record packed into the complex array with the triangular window, the general
// transform FOUR1 over all 2M entries, the power folded from the interleaved array. Kept
// as the reference that the fast path must match bit for bit.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "processing/four1.hpp"

namespace torve::testing {

struct ReferenceTransform {
  int n = 0;               // the filling parameter used
  int nfill = 0;           // NFILL
  int M = 0;               // NSP
  std::vector<float> PWR;  // PWR[1..M]
};

// pts[1..npts] with cutoffs nskb, nske (at least one point left), silent form with n
// lowered while 2**n * NFILL exceeds 65536.
inline ReferenceTransform reference_fftexe(const int32_t* pts, int npts, int nskb, int nske,
                                           int n) {
  ReferenceTransform r;
  const int count = npts - nske - nskb;
  std::vector<float> xrec(MAXFFT + 1, 0.0f);
  for (int i = 1; i <= count; ++i) xrec[i] = static_cast<float>(pts[nskb + i]);
  int nfill = 256;
  while (nfill < count) nfill *= 2;
  for (int i = count + 1; i <= nfill; ++i) xrec[i] = xrec[count];
  while ((static_cast<int64_t>(nfill) << n) > MAXFFT) --n;
  const int total = nfill << n;
  const float v = xrec[nfill];
  for (int i = 1; i <= nfill; ++i) xrec[i] = xrec[i] - v;
  const int M = total / 2;

  // Window and its energy, summed in order.
  const float facm = static_cast<float>(M);
  const float facp = 1.0f / facm;
  auto w = [&](int j) { return 1.0f - std::fabs((static_cast<float>(j - 1) - facm) * facp); };
  float E = 0.0f;
  for (int j = 1; j <= 2 * M; ++j) E = E + w(j) * w(j);

  // Packing: entry j holds XREC(j) + i XREC(M+j) (0 beyond Total_Npts), windowed.
  auto value = [&](int k) { return k <= total ? xrec[k] : 0.0f; };
  std::vector<float> cbuf(2 * static_cast<size_t>(MAXFFT) + 1, 0.0f);
  for (int j = 1; j <= 2 * M; ++j) {
    cbuf[2 * j - 1] = value(j) * w(j);
    cbuf[2 * j] = (j <= M ? value(M + j) : 0.0f) * w(j);
  }
  std::vector<float> re(MAXFFT), im(MAXFFT);
  FOUR1(cbuf.data(), 2 * M, 1, re.data(), im.data());

  r.PWR.assign(static_cast<size_t>(M) + 1, 0.0f);
  r.PWR[1] = (r.PWR[1] + cbuf[1] * cbuf[1]) + cbuf[2] * cbuf[2];
  for (int J = 2; J <= M; ++J) {
    r.PWR[J] = (r.PWR[J] + ((cbuf[2 * J] * cbuf[2 * J] + cbuf[2 * J - 1] * cbuf[2 * J - 1]) +
                            cbuf[4 * M + 4 - 2 * J] * cbuf[4 * M + 4 - 2 * J])) +
               cbuf[4 * M + 3 - 2 * J] * cbuf[4 * M + 3 - 2 * J];
  }
  const float den = static_cast<float>(4 * M) * E;
  for (int J = 1; J <= M; ++J) r.PWR[J] = r.PWR[J] / den;
  const float s = static_cast<float>(std::ldexp(1.0, 4 * (n - 4)));
  if (std::lround(s) != 1) {
    for (int J = 1; J <= M; ++J) r.PWR[J] = r.PWR[J] * s;
  }
  r.n = n;
  r.nfill = nfill;
  r.M = M;
  return r;
}

}  // namespace torve::testing
