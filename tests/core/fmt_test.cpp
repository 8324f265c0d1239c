#include "core/fmt.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

namespace torve::fmt {
namespace {

TEST(FixedFormat, FieldsAsPrinted) {
  struct Case {
    double v;
    int w, d;
    const char* want;
  } cases[] = {
      {3.14159, 8, 2, "    3.14"},
      {-3.14159, 8, 2, "   -3.14"},
      {0.125, 6, 2, "  0.13"},  // exact tie goes away from zero
      {-0.125, 6, 2, " -0.13"},
      {2.5, 4, 0, "  3."},
      {0.5, 3, 2, ".50"},  // leading zero dropped when tight
      {12345.6, 6, 2, "******"},
      {-0.001, 6, 2, "  0.00"},
      {30000.0, 12, 4, "  30000.0000"},
      {99.995, 6, 2, "100.00"},  // 99.995 is below the tie in binary
  };
  for (const auto& c : cases) {
    EXPECT_EQ(F(c.v, c.w, c.d), c.want) << c.v << " F" << c.w << "." << c.d;
  }
}

TEST(FixedFormat, IntegerExponentAndText) {
  EXPECT_EQ(I(1000, 5), " 1000");
  EXPECT_EQ(I(-42, 3), "-42");
  EXPECT_EQ(I(131072, 5), "*****");
  EXPECT_EQ(E(12345.6, 12, 4), "  1.2346E+04");
  EXPECT_EQ(E(-0.000123456, 11, 3), " -1.235E-04");
  EXPECT_EQ(E(0.0, 10, 3), " 0.000E+00");
  EXPECT_EQ(E(9.99996, 10, 3), " 1.000E+01");
  EXPECT_EQ(E(1e150, 10, 3), " 1.000+150");
  EXPECT_EQ(E(1.0, 5, 3), "*****");
  EXPECT_EQ(X(3), "   ");
  EXPECT_EQ(A("abc", 5), "abc  ");
  EXPECT_EQ(A("abcdefgh", 3), "abc");
  EXPECT_EQ(nint(2.5), 3);
  EXPECT_EQ(nint(-2.5), -3);
  EXPECT_EQ(nint(699.0 / 30), 23);
}

// A double's exact decimal expansion has at most 1074 fractional digits, so glibc printing
// 1100 of them shows every digit; rounding that string at the wanted digit (ties away
// from zero) is the exact answer the fields must print.
std::string round_digits(std::string digits, size_t keep, bool* carried) {
  const bool up = digits[keep] >= '5';
  digits.resize(keep);
  *carried = false;
  if (!up) return digits;
  int i = static_cast<int>(keep) - 1;
  while (i >= 0 && digits[static_cast<size_t>(i)] == '9') digits[static_cast<size_t>(i--)] = '0';
  if (i < 0) {
    digits.insert(digits.begin(), '1');
    *carried = true;
  } else {
    ++digits[static_cast<size_t>(i)];
  }
  return digits;
}

std::string exact_fixed(double v, int d) {
  static char buf[1200];
  std::snprintf(buf, sizeof buf, "%.1100f", std::fabs(v));
  const std::string s = buf;
  const size_t point = s.find('.');
  bool carried;
  std::string r = round_digits(s.substr(0, point) + s.substr(point + 1), point + d, &carried);
  const size_t ilen = r.size() - static_cast<size_t>(d);
  std::string body = r.substr(0, ilen) + "." + r.substr(ilen);
  const bool zero = body.find_first_not_of("0.") == std::string::npos;
  return (std::signbit(v) && !zero ? "-" : "") + body;
}

std::string exact_exponential(double v, int d) {
  if (v == 0) return "0." + std::string(static_cast<size_t>(d), '0') + "E+00";
  static char buf[1200];
  std::snprintf(buf, sizeof buf, "%.1100e", std::fabs(v));
  const std::string s = buf;
  const size_t e = s.find('e');
  int exp10 = std::atoi(s.c_str() + e + 1);
  bool carried;
  std::string r =
      round_digits(s.substr(0, 1) + s.substr(2, e - 2), static_cast<size_t>(d) + 1, &carried);
  if (carried) {
    r.pop_back();
    ++exp10;
  }
  char ex[16];
  std::snprintf(ex, sizeof ex, "E%c%02d", exp10 < 0 ? '-' : '+', std::abs(exp10));
  return (v < 0 ? "-" : "") + r.substr(0, 1) + "." + r.substr(1) + ex;
}

std::string trimmed(const std::string& s) { return s.substr(s.find_first_not_of(' ')); }

TEST(FixedFormat, EveryValueRoundsItsExactBinaryValue) {
  std::mt19937_64 gen(11);
  std::uniform_real_distribution<double> magnitude(-20.0, 20.0);
  for (int i = 0; i < 6000; ++i) {
    double v = std::pow(10.0, magnitude(gen));
    if (i % 3 == 1) {
      // Dyadic values, many of them exact ties at the last printed digit.
      v = std::ldexp(static_cast<double>(2 * (gen() % 200000) + 1), -static_cast<int>(gen() % 24));
    } else if (i % 3 == 2) {
      v = 9000.0 + static_cast<double>(gen() % 100000) * 0.01;  // accumulated frequencies
    }
    if (gen() & 1) v = -v;
    const int d = static_cast<int>(gen() % 11);
    ASSERT_EQ(trimmed(F(v, 60, d)), exact_fixed(v, d)) << v << " F60." << d;
    ASSERT_EQ(trimmed(E(v, 60, d)), exact_exponential(v, d)) << v << " E60." << d;
  }
}

TEST(FixedFormat, TiesGoAwayFromZeroInBothForms) {
  EXPECT_EQ(F(0.03125, 8, 4), "  0.0313");
  EXPECT_EQ(F(-0.03125, 8, 4), " -0.0313");
  EXPECT_EQ(F(9000.03125, 10, 4), " 9000.0313");
  EXPECT_EQ(E(1.03125, 12, 4), "  1.0313E+00");
  EXPECT_EQ(E(-103125.0, 12, 4), " -1.0313E+05");
  EXPECT_EQ(E(0.00099999999, 12, 4), "  1.0000E-03");
  EXPECT_EQ(E(1e-300, 12, 4), "  1.0000-300");
}

TEST(FixedRead, IntegerFields) {
  long long v = -1;
  EXPECT_TRUE(read_int(" 1 0 2 4", &v));
  EXPECT_EQ(v, 1024);
  EXPECT_TRUE(read_int("    ", &v));
  EXPECT_EQ(v, 0);
  EXPECT_TRUE(read_int("  -7", &v));
  EXPECT_EQ(v, -7);
  EXPECT_FALSE(read_int("12a4", &v));
  EXPECT_FALSE(read_int("1.5", &v));
  std::vector<long long> f;
  EXPECT_TRUE(read_int_fields("         4        12", 10, 2, &f));
  EXPECT_EQ(f, (std::vector<long long>{4, 12}));
  EXPECT_TRUE(read_int_fields("", 10, 1, &f));
  EXPECT_EQ(f[0], 0);
  EXPECT_TRUE(read_int_fields("-1234", 5, 1, &f));
  EXPECT_EQ(f[0], -1234);
  // An integer that does not fit its field is asked again, not cut to -1234.
  EXPECT_FALSE(read_int_fields("-12345", 5, 1, &f));
  EXPECT_FALSE(read_int_fields("   123", 5, 1, &f));
  EXPECT_FALSE(read_int_fields("12345678901", 10, 1, &f));
  // A number running on from one field into the next.
  EXPECT_FALSE(read_int_fields("123456789012", 10, 2, &f));
}

TEST(FixedRead, RealsAreReadAtFaceValue) {
  struct Case {
    const char* text;
    double want;
  } cases[] = {
      {"29000.5", 29000.5}, {"5000", 5000.0},  // no decimal point: a whole number
      {"1", 1.0},           {"-1", -1.0},     {"12162.9494", 12162.9494},
      {".3", 0.3},          {"", 0.0},        {"-1.5E3", -1500.0},
      {"15E2", 1500.0},     {"2.5d-1", 0.25}, {" 3 1 . 0", 31.0},  // blanks in a field are ignored
      {"+7", 7.0},
  };
  for (const auto& c : cases) {
    double v = -99;
    ASSERT_TRUE(read_real(c.text, &v)) << c.text;
    EXPECT_DOUBLE_EQ(v, c.want) << c.text;
  }
  double v;
  EXPECT_FALSE(read_real("abc", &v));
  EXPECT_FALSE(read_real("1.2.3", &v));
  EXPECT_FALSE(read_real("5x", &v));
}

TEST(FixedRead, RealFieldsNeverChangeTheSizeOfANumber) {
  struct Case {
    const char* line;
    int w;
    bool ok;
    double want;
  } cases[] = {
      {"29000.              31000.", 20, false, 0},  // a second number past the field
      {"0.3", 7, true, 0.3},
      {"0.3 999", 7, true, 0.3999},     // blanks inside the field are ignored
      {"1234567", 7, true, 1234567.0},  // exactly the field
      {"0.3    ", 7, true, 0.3},
      {"0.3       ", 7, true, 0.3},  // blanks past the field do not matter
      // Anything longer than the field is asked again, never read in part.
      {"0.333333333", 7, false, 0},              // not 0.33333
      {"0.30000e-1", 7, false, 0},               // not 0.3
      {"1.216294940000000000E4", 20, false, 0},  // not 1.2163
      {"0.3    9999", 7, false, 0},
      {"12345678", 7, false, 0},
      {"1234567.5", 7, false, 0},
      {"1.5E300", 5, false, 0},
      {"   5000", 7, true, 5000.0},
      {"", 20, true, 0.0},
  };
  for (const auto& c : cases) {
    std::vector<double> f;
    EXPECT_EQ(read_real_fields(c.line, c.w, 1, &f), c.ok) << c.line;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(f[0], c.want) << c.line;
    }
  }
  std::vector<double> f;
  ASSERT_TRUE(read_real_fields("29000.              31000.", 20, 2, &f));
  EXPECT_DOUBLE_EQ(f[1], 31000.0);
  ASSERT_TRUE(read_real_fields("1.25   7", 7, 2, &f));
  EXPECT_EQ(f, (std::vector<double>{1.25, 7.0}));
}

TEST(FreeRead, ListsKeepUnreadValues) {
  std::vector<double> r = {-1, -1, -1};
  EXPECT_TRUE(read_free_reals(" 1.5, 2  ", &r));
  EXPECT_EQ(r, (std::vector<double>{1.5, 2.0, -1}));
  std::vector<long long> i = {9, 9};
  EXPECT_TRUE(read_free_ints("4/ 5", &i));
  EXPECT_EQ(i, (std::vector<long long>{4, 9}));
  EXPECT_FALSE(read_free_ints("x", &i));
}

}  // namespace
}  // namespace torve::fmt
