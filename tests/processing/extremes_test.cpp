// The extremes of runs of points from the pyramid, against the least and greatest value
// found by reading every point of the run.
#include "processing/extremes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace torve {
namespace {

// Points 1..n (index 0 unused) of noise with a few tall and deep spikes.
std::vector<double> points(int64_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0.0, 1.0);
  std::vector<double> v(static_cast<size_t>(n + 1), 0.0);
  for (int64_t k = 1; k <= n; ++k) v[static_cast<size_t>(k)] = noise(rng);
  std::uniform_int_distribution<int64_t> at(1, n);
  for (int s = 0; s < 8; ++s) v[static_cast<size_t>(at(rng))] = (s % 2 ? -1 : 1) * 1e3 * (s + 1);
  return v;
}

Extremes by_reading(const std::vector<double>& v, int64_t lo, int64_t hi) {
  const auto [mn, mx] = std::minmax_element(v.begin() + lo, v.begin() + hi + 1);
  return {*mn, *mx};
}

TEST(ExtremesPyramid, EveryRunAgreesWithReadingItsPoints) {
  // Lengths around the block size and its powers of two, and one that is neither.
  for (const int64_t n : {int64_t{1}, int64_t{2}, int64_t{15}, int64_t{16}, int64_t{17},
                          int64_t{33}, int64_t{256}, int64_t{1000}, int64_t{4099}}) {
    const std::vector<double> v = points(n, static_cast<uint32_t>(n));
    ExtremesPyramid p;
    p.build(v.data(), n);
    ASSERT_EQ(p.size(), n);
    // Every run of the short arrays; many random runs of the long ones.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int64_t> at(1, n);
    const int64_t runs = n <= 256 ? n * n : 20000;
    for (int64_t i = 0; i < runs; ++i) {
      int64_t lo = n <= 256 ? i / n + 1 : at(rng);
      int64_t hi = n <= 256 ? i % n + 1 : at(rng);
      if (lo > hi) std::swap(lo, hi);
      const Extremes got = p.range(v.data(), lo, hi);
      const Extremes want = by_reading(v, lo, hi);
      ASSERT_EQ(got.min, want.min) << n << ": " << lo << ".." << hi;
      ASSERT_EQ(got.max, want.max) << n << ": " << lo << ".." << hi;
    }
  }
}

TEST(ExtremesPyramid, RebuiltForNewValues) {
  std::vector<double> v = points(100, 1);
  ExtremesPyramid p;
  p.build(v.data(), 100);
  v[50] = 1e9;
  p.build(v.data(), 100);
  EXPECT_EQ(p.range(v.data(), 1, 100).max, 1e9);
  EXPECT_EQ(p.range(v.data(), 51, 100).max, by_reading(v, 51, 100).max);
  p.build(v.data(), 0);
  EXPECT_EQ(p.size(), 0);
}

}  // namespace
}  // namespace torve
