// What a ".fft" file must hold, field by field, written out plainly for tests: the
// 157-byte header at its offsets, then the points as 32-bit little-endian integers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace torve::testing {

struct FidExpect {
  std::string sample;  // 20 characters
  int npts = 0, nskb = 0, nske = 0;
  double fpump = 0;  // MHz; the header holds fpump - 5
  float xstep_us = 0;
  float ystep = 0;
  int naver = 0;
  std::string comment;  // 42 characters
  std::string date;     // 20 characters
  std::vector<int32_t> points;
};

inline std::string printed(const char* f, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, f, v);
  return buf;
}

inline std::string printed_int(int w, long long v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*lld", w, v);
  return buf;
}

// Checks every field of `file` against `e`.
inline void expect_fid_file(const std::string& file, const FidExpect& e) {
  ASSERT_EQ(file.size(), 157u + 4 * e.points.size());
  auto field = [&](size_t at, size_t n) { return file.substr(at, n); };
  EXPECT_EQ(field(0, 20), e.sample);
  EXPECT_EQ(field(20, 5), printed_int(5, e.npts));
  EXPECT_EQ(field(25, 5), printed_int(5, e.nskb));
  EXPECT_EQ(field(30, 5), printed_int(5, e.nske));
  EXPECT_EQ(field(35, 12), printed("%12.5f", e.fpump - 5.0));
  EXPECT_EQ(field(47, 10), "   25000.0");
  EXPECT_EQ(field(57, 3), " 11");
  EXPECT_EQ(field(60, 10), printed("%10.3E", static_cast<double>(e.xstep_us) * 1e-6));
  EXPECT_EQ(field(70, 10), printed("%10.3E", e.ystep));
  EXPECT_EQ(field(80, 7), printed_int(7, e.naver));
  EXPECT_EQ(field(87, 42), e.comment);
  EXPECT_EQ(file[129], '\r');
  EXPECT_EQ(file[130], '\0');
  EXPECT_EQ(file[131], '\0');
  EXPECT_EQ(file[132], '\r');
  float f25 = 0;
  std::memcpy(&f25, file.data() + 133, 4);
  EXPECT_EQ(f25, 25.0f);
  EXPECT_EQ(static_cast<unsigned char>(file[133 + 3]), 0x41);  // 25.0f is 41 C8 00 00
  EXPECT_EQ(field(137, 20), e.date);
  for (size_t i = 0; i < e.points.size(); ++i) {
    const auto* p = reinterpret_cast<const unsigned char*>(file.data() + 157 + 4 * i);
    const int32_t v =
        static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                             static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
    ASSERT_EQ(v, e.points[i]) << "point " << i + 1;
  }
}

// The 20-character stamp of the comment: " t.del=", the delay in 3 characters (one
// decimal; asterisks when it does not fit), "us", the pressure in 5 characters, "mTr".
inline std::string comment_stamp(double delay_us, double pressure) {
  std::string d = printed("%3.1f", delay_us), p = printed("%5.1f", pressure);
  if (d.size() > 3) d = "***";
  if (p.size() > 5) p = "*****";
  return " t.del=" + d + "us" + p + "mTr";
}

}  // namespace torve::testing
