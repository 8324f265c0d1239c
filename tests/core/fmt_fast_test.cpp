// Fw.d and 1PEw.d take a short way (the shortest correctly rounded digits) except where a
// value may be a decimal tie; the characters must be those of the exact way, digit by
// digit from the binary value with ties away from zero, for every value.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/fmt.hpp"

namespace torve {
namespace {

struct Field {
  int w, d;
};
const Field kFixed[] = {{10, 4}, {12, 4}, {8, 2}, {5, 3}, {15, 10}, {7, 1}, {6, 0}, {12, 0}, {5, 2}};
const Field kExp[] = {{12, 4}, {10, 3}, {14, 6}, {8, 0}, {9, 4}, {11, 2}};

// Values of every kind a screen or file prints: random magnitudes from 1e-12 to 1e16 of
// both signs, exact decimal ties at several places (0.125, 2.5, 10000.00005 as the double
// nearest it, k + 0.5), multiples of powers of two near the places, the frequencies of a
// synthetic grid accumulated step by step, powers of ten and their neighbours, zeros,
// the smallest numbers.
std::vector<double> values() {
  std::vector<double> v = {0.0, -0.0, 0.125, -0.125, 2.5, -2.5, 0.5, 1.5, 0.05, 0.0625,
                           9.99995, 9.9999500000000001, 99999.5, 0.00005, 1e-310, -4.9e-324,
                           1e15, 999999999999999.9, 1e16, 123456789012.34567};
  std::mt19937_64 gen(17);
  std::uniform_real_distribution<double> mant(1.0, 10.0);
  std::uniform_int_distribution<int> ex(-12, 16);
  for (int i = 0; i < 12000; ++i) {
    const double x = mant(gen) * std::pow(10.0, ex(gen));
    v.push_back(gen() & 1 ? x : -x);
  }
  // Ties at d decimals: odd multiples of 2**-(d+1) (exactly representable) and their
  // neighbours one unit in the last place away.
  for (int d = 0; d <= 10; ++d) {
    const double half = std::ldexp(1.0, -(d + 1));
    for (int k = 1; k < 800; k += 2) {
      const double t = (k + static_cast<double>(gen() % 100000) * 2) * half;
      v.push_back(t);
      v.push_back(-t);
      v.push_back(std::nextafter(t, 0.0));
      v.push_back(std::nextafter(t, 1e300));
    }
  }
  // Scientific ties: 1.25, 3.375e5, ... values with few binary digits and any exponent.
  for (int k = 1; k < 2000; ++k) {
    const double t = static_cast<double>(k * 2 + 1) * std::ldexp(1.0, static_cast<int>(gen() % 60) - 30);
    v.push_back(t);
    v.push_back(-t);
  }
  double f = 9999.25 - 0.01;
  for (int k = 0; k < 6000; ++k) {
    f = f + 0.01;
    v.push_back(f);
  }
  for (int e = -20; e <= 20; ++e) {
    const double p = std::pow(10.0, e);
    v.push_back(p);
    v.push_back(std::nextafter(p, 0.0));
    v.push_back(std::nextafter(p, 1e300));
    v.push_back(9.99995 * p);
    v.push_back(-9.99995 * p);
  }
  return v;
}

TEST(FmtFastPath, SameCharactersAsTheExactWayForEveryValue) {
  const std::vector<double> vals = values();
  size_t checked = 0;
  for (double x : vals) {
    for (const Field& f : kFixed) {
      ASSERT_EQ(fmt::F(x, f.w, f.d), fmt::F_exact(x, f.w, f.d))
          << "F" << f.w << "." << f.d << " of " << std::hexfloat << x;
      ++checked;
    }
    for (const Field& f : kExp) {
      ASSERT_EQ(fmt::E(x, f.w, f.d), fmt::E_exact(x, f.w, f.d))
          << "1PE" << f.w << "." << f.d << " of " << std::hexfloat << x;
      ++checked;
    }
  }
  EXPECT_GT(checked, 500000u);
}

// The ties themselves round away from zero, whichever way is taken.
TEST(FmtFastPath, TiesRoundAwayFromZero) {
  EXPECT_EQ(fmt::F(0.125, 6, 2), "  0.13");
  EXPECT_EQ(fmt::F(-0.125, 6, 2), " -0.13");
  EXPECT_EQ(fmt::F(2.5, 4, 0), "  3.");
  EXPECT_EQ(fmt::F(0.0625, 7, 3), "  0.063");
  EXPECT_EQ(fmt::E(1.25, 8, 1), " 1.3E+00");
  EXPECT_EQ(fmt::E(-3.375e5, 10, 2), " -3.38E+05");
  EXPECT_EQ(fmt::E(99999.5, 10, 4), "1.0000E+05");
}

// The writers' form puts exactly w characters and nothing else.
TEST(FmtFastPath, PutWritesExactlyTheField) {
  char buf[32];
  for (double x : {1234.5678, -0.001, 1e300, std::nan(""), 0.125}) {
    std::memset(buf, '#', sizeof buf);
    fmt::put_F(buf + 1, x, 10, 4);
    EXPECT_EQ(buf[0], '#');
    EXPECT_EQ(buf[11], '#');
    EXPECT_EQ(std::string(buf + 1, 10), fmt::F_exact(x, 10, 4));
    std::memset(buf, '#', sizeof buf);
    fmt::put_E(buf + 1, x, 12, 4);
    EXPECT_EQ(buf[0], '#');
    EXPECT_EQ(buf[13], '#');
    EXPECT_EQ(std::string(buf + 1, 12), fmt::E_exact(x, 12, 4));
  }
}

}  // namespace
}  // namespace torve
