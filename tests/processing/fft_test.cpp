// The FFT engine: FOUR1 against its reference loop and a double-precision DFT, the power
// spectrum against an independent double-precision computation, the fill lengths, the
// three forms with their reports, and the question for n.
#include "processing/fft.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/recording_console.hpp"

namespace torve {
namespace {

using cd = std::complex<double>;
using testing::RecordingConsole;

std::vector<float> random_floats(size_t n, unsigned seed, float lo = -1000.0f, float hi = 1000.0f) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> u(lo, hi);
  std::vector<float> v(n);
  for (auto& x : v) x = u(gen);
  return v;
}

// 1-based record of npts random integer points.
std::vector<int32_t> random_record(int npts, unsigned seed, int32_t amp = 30000) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int32_t> u(-amp, amp);
  std::vector<int32_t> r(static_cast<size_t>(npts) + 1, 0);
  for (int i = 1; i <= npts; ++i) r[i] = u(gen);
  return r;
}

// Plain recursive double-precision FFT with the +i sign: X(k) = sum x(j) e^{+2 pi i jk/N}.
void fft_double(std::vector<cd>& a) {
  const size_t n = a.size();
  if (n == 1) return;
  std::vector<cd> even(n / 2), odd(n / 2);
  for (size_t i = 0; i < n / 2; ++i) {
    even[i] = a[2 * i];
    odd[i] = a[2 * i + 1];
  }
  fft_double(even);
  fft_double(odd);
  const double pi = std::acos(-1.0);
  for (size_t k = 0; k < n / 2; ++k) {
    const cd w = std::polar(1.0, 2.0 * pi * static_cast<double>(k) / static_cast<double>(n));
    a[k] = even[k] + w * odd[k];
    a[k + n / 2] = even[k] - w * odd[k];
  }
}

std::vector<cd> dft_direct(const std::vector<cd>& x) {
  const size_t n = x.size();
  const double pi = std::acos(-1.0);
  std::vector<cd> out(n);
  for (size_t k = 0; k < n; ++k) {
    cd sum = 0;
    for (size_t j = 0; j < n; ++j) {
      sum += x[j] *
             std::polar(1.0, 2.0 * pi * static_cast<double>((j * k) % n) / static_cast<double>(n));
    }
    out[k] = sum;
  }
  return out;
}

// ---------------------------------------------------------------- FOUR1

TEST(Four1, FastTransformIsBitIdenticalToReferenceLoop) {
  FftState fs;
  for (int K = 2; K <= MAXFFT; K *= 2) {
    for (int isign : {1, -1}) {
      std::vector<float> d = random_floats(2 * static_cast<size_t>(K) + 1, 100 + K);
      std::vector<float> ref = d;
      FOUR1_plain(ref.data(), K, isign);
      std::copy(d.begin(), d.end(), fs.CBUF.begin());
      FOUR1(fs, K, isign);
      ASSERT_EQ(0, std::memcmp(ref.data() + 1, fs.CBUF.data() + 1, sizeof(float) * 2 * K))
          << "K = " << K << ", sign " << isign;
    }
  }
}

TEST(Four1, SignedZerosAndInfinitiesFollowTheReferenceLoop) {
  // Special values expose any operation that is dropped or reordered (0*x, x-0, inf-inf).
  FftState fs;
  for (int K : {4, 64, 1024}) {
    std::vector<float> d(2 * static_cast<size_t>(K) + 1, 0.0f);
    for (int i = 1; i <= 2 * K; ++i) d[i] = (i % 3 == 0) ? -0.0f : (i % 7 == 0 ? 1.0f : 0.0f);
    d[5] = std::numeric_limits<float>::infinity();
    std::vector<float> ref = d;
    FOUR1_plain(ref.data(), K, 1);
    std::copy(d.begin(), d.end(), fs.CBUF.begin());
    FOUR1(fs, K, 1);
    ASSERT_EQ(0, std::memcmp(ref.data() + 1, fs.CBUF.data() + 1, sizeof(float) * 2 * K))
        << "K = " << K;
  }
}

TEST(Four1, MatchesDirectDftWithPositiveSign) {
  for (int K : {2, 8, 64, 512}) {
    std::vector<float> d = random_floats(2 * static_cast<size_t>(K) + 1, K, -1.0f, 1.0f);
    std::vector<cd> x(K);
    for (int j = 0; j < K; ++j) x[j] = cd(d[2 * j + 1], d[2 * j + 2]);
    const std::vector<cd> want = dft_direct(x);
    FftState fs;
    std::copy(d.begin(), d.end(), fs.CBUF.begin());
    FOUR1(fs, K, 1);
    double scale = 0;
    for (const cd& v : want) scale = std::max(scale, std::abs(v));
    for (int k = 0; k < K; ++k) {
      EXPECT_NEAR(fs.CBUF[2 * k + 1], want[k].real(), 1e-5 * scale) << "K=" << K << " k=" << k;
      EXPECT_NEAR(fs.CBUF[2 * k + 2], want[k].imag(), 1e-5 * scale) << "K=" << K << " k=" << k;
    }
  }
}

TEST(Four1, ReferenceDoubleFftAgreesWithDirectDft) {
  // The power-spectrum reference below relies on this helper.
  std::vector<float> d = random_floats(2 * 256, 3, -1.0f, 1.0f);
  std::vector<cd> x(256);
  for (int j = 0; j < 256; ++j) x[j] = cd(d[2 * j], d[2 * j + 1]);
  const std::vector<cd> want = dft_direct(x);
  fft_double(x);
  for (int k = 0; k < 256; ++k) EXPECT_LT(std::abs(x[k] - want[k]), 1e-9) << k;
}

}  // namespace
}  // namespace torve
