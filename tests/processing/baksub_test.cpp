#include "processing/baksub.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "support/background_reference.hpp"

namespace torve {
namespace {

// 1-based record from a 0-based list.
std::vector<int32_t> one_based(const std::vector<int32_t>& v) {
  std::vector<int32_t> r(v.size() + 1, 0);
  std::copy(v.begin(), v.end(), r.begin() + 1);
  return r;
}

std::vector<int32_t> run_fast(const std::vector<int32_t>& x, int N) {
  std::vector<int32_t> iw = one_based(x), iw0 = one_based(x);
  baksub_arrays(iw.data(), iw0.data(), static_cast<int>(x.size()), N);
  EXPECT_EQ(iw0, one_based(x)) << "the pristine record must not change";
  return {iw.begin() + 1, iw.end()};
}

std::vector<int32_t> run_plain(const std::vector<int32_t>& x, int N) {
  std::vector<int32_t> iw = one_based(x), iw0 = one_based(x);
  baksub_plain(iw.data(), iw0.data(), static_cast<int>(x.size()), N);
  return {iw.begin() + 1, iw.end()};
}

std::vector<int32_t> random_record(std::mt19937& rng, int n, int32_t span) {
  std::uniform_int_distribution<int32_t> u(-span, span);
  std::vector<int32_t> v(n);
  double base = u(rng);
  for (int i = 0; i < n; ++i) {
    base += u(rng) / 50.0;  // a wandering baseline under the noise
    v[i] = static_cast<int32_t>(base) + u(rng);
  }
  return v;
}

TEST(Baksub, Weights) {
  float w5[6];
  baksub_weights(5, 2, w5);
  const double want5[] = {-3.0 / 35, 12.0 / 35, 17.0 / 35, 12.0 / 35, -3.0 / 35};
  for (int k = 1; k <= 5; ++k) EXPECT_NEAR(w5[k], want5[k - 1], 1e-7) << k;

  float w51[52];
  baksub_weights(51, 25, w51);
  EXPECT_NEAR(w51[26], 1949.0 / 44149.0, 1e-7);
  EXPECT_NEAR(w51[1], (1949.0 - 5 * 625) / 44149.0, 1e-7);
  EXPECT_NEAR(w51[51], w51[1], 0.0);
  double sum = 0;
  for (int k = 1; k <= 51; ++k) sum += w51[k];
  EXPECT_NEAR(sum, 1.0, 1e-5);
}

// The vectorised form must reproduce the loops as written, bit for bit, and both must
// agree with the plain computation of this test.
TEST(Baksub, FastFormEqualsPlainFormAndReference) {
  std::mt19937 rng(20220324);
  const int lengths[] = {50, 51, 99, 100, 257, 1000, 4096};
  const int intervals[] = {1, 3, 5, 7, 21, 51, 99, 199, 6, 50};
  for (int n : lengths) {
    for (int N : intervals) {
      if (N / 2 > n) continue;
      SCOPED_TRACE("n=" + std::to_string(n) + " N=" + std::to_string(N));
      for (int32_t span : {300, 100000, 30000000}) {
        const std::vector<int32_t> x = random_record(rng, n, span);
        const std::vector<int32_t> fast = run_fast(x, N);
        ASSERT_EQ(fast, run_plain(x, N));
        ASSERT_EQ(fast, testing::background_reference(x, N));
      }
    }
  }
}

// Half-widths beyond the record are clamped to it: both forms agree and stay in bounds
// (the sanitizer build checks the latter), and the result equals that of the widest
// interval that fits.
TEST(Baksub, ShortRecordsClampTheInterval) {
  std::mt19937 rng(7);
  for (int n : {1, 2, 3, 10, 50, 98}) {
    for (int N : {199, 201, 1001}) {
      SCOPED_TRACE("n=" + std::to_string(n) + " N=" + std::to_string(N));
      const std::vector<int32_t> x = random_record(rng, n, 5000);
      if (N / 2 <= n) continue;
      const std::vector<int32_t> fast = run_fast(x, N);
      EXPECT_EQ(fast, run_plain(x, N));
      EXPECT_EQ(fast, testing::background_reference(x, 2 * n + 1));
    }
  }
}

TEST(Baksub, ConstantRecordLeavesAFewCountsOfItsSign) {
  for (int32_t c : {1000, -1000, 123456, -98765, 0}) {
    SCOPED_TRACE(c);
    const std::vector<int32_t> r = run_fast(std::vector<int32_t>(300, c), 51);
    for (int32_t v : r) {
      if (c > 0) {
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 3 + c / 100000);
      } else if (c < 0) {
        EXPECT_LE(v, 0);
        EXPECT_GE(v, -3 + c / 100000);
      } else {
        EXPECT_EQ(v, 0);
      }
    }
  }
}

TEST(Baksub, QuadraticIsReproducedAwayFromTheEnds) {
  std::vector<int32_t> x;
  for (int i = 1; i <= 400; ++i) x.push_back(3 * i * i - 700 * i + 5000);
  const std::vector<int32_t> r = run_fast(x, 21);
  for (int i = 40; i < 360; ++i) EXPECT_LE(std::abs(r[i]), 4) << i;
}

// With N = 5 the first point's neighbours are points 2, 1, 1, 2, 3; a first-pass value is
// worked out here by hand on a record where the later passes are easy to follow.
TEST(Baksub, MirroredEndForFivePoints) {
  // One spike at point 1: pass 1 at point 1 gives 1000 * (12 + 17) / 35 = 828.57 -> 828.
  std::vector<int32_t> x(20, 0);
  x[0] = 1000;
  std::vector<int32_t> iw = one_based(x), iw0 = one_based(x);
  // Run a single pass by hand through the reference weights for comparison.
  float w[6];
  baksub_weights(5, 2, w);
  const float p1 = 0.0f * w[1] + 1000.0f * w[2] + 1000.0f * w[3] + 0.0f * w[4] + 0.0f * w[5];
  EXPECT_EQ(static_cast<int32_t>(p1), 828);
  EXPECT_EQ(run_fast(x, 5), testing::background_reference(x, 5));
  // Truncation toward zero: a negative spike gives the mirror image exactly.
  std::vector<int32_t> neg(20, 0);
  neg[0] = -1000;
  std::vector<int32_t> rp = run_fast(x, 5), rn = run_fast(neg, 5);
  for (size_t i = 0; i < rp.size(); ++i) EXPECT_EQ(rn[i], -rp[i]) << i;
}

TEST(Baksub, RepeatingWithAnotherIntervalStartsFromThePristineRecord) {
  std::mt19937 rng(99);
  const std::vector<int32_t> x = random_record(rng, 1000, 20000);
  std::vector<int32_t> iw = one_based(x), iw0 = one_based(x);
  baksub_arrays(iw.data(), iw0.data(), 1000, 5);
  iw = iw0;  // the screen restores the record before the next subtraction
  baksub_arrays(iw.data(), iw0.data(), 1000, 51);
  EXPECT_EQ(std::vector<int32_t>(iw.begin() + 1, iw.end()), testing::background_reference(x, 51));
}

}  // namespace
}  // namespace torve
