// The zero-filled short way of the FFT engine: the transform of a record that holds values
// only in its first NF real parts, against the general transform of the packed array,
// and the whole silent transform against the engine as it was before (the reference in
// support/reference_fftexe.hpp), bit for bit, for n = 0..5 and records of 50..4096 points.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "display/console.hpp"
#include "processing/fft.hpp"
#include "support/reference_fftexe.hpp"
#include "tools/mkspec_lib.hpp"

namespace torve {
namespace {

uint32_t bits_of(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// Values with zeros of both signs among them, as windowed records have (the first point
// of every record is weighted by 0, so a negative one becomes -0).
std::vector<float> values_with_zeros(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> u(-3.0e4f, 3.0e4f);
  std::vector<float> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const unsigned pick = gen() % 8;
    v[static_cast<size_t>(i)] = pick == 0 ? 0.0f : pick == 1 ? -0.0f : u(gen);
  }
  return v;
}

TEST(Four1ZeroFilled, SplitResultIsBitForBitThatOfTheWholeTransform) {
  std::vector<float> re(MAXFFT), im(MAXFFT), fre(MAXFFT), fim(MAXFFT);
  std::vector<float> d(2 * static_cast<size_t>(MAXFFT) + 1);
  int checked = 0;
  for (int NF : {1, 2, 8, 64, 256, 1024, 4096, 8192}) {
    for (int n = 0; n <= 8; ++n) {
      const int64_t K = static_cast<int64_t>(NF) << n;
      if (K < 2 || K > MAXFFT) continue;
      SCOPED_TRACE("NF " + std::to_string(NF) + " n " + std::to_string(n));
      const std::vector<float> a = values_with_zeros(NF, static_cast<unsigned>(NF * 16 + n));
      for (int isign : {1, -1}) {
        std::fill(d.begin(), d.end(), 0.0f);
        for (int j = 0; j < NF; ++j) d[2 * static_cast<size_t>(j) + 1] = a[static_cast<size_t>(j)];
        FOUR1(d.data(), static_cast<int>(K), isign, re.data(), im.data());
        for (bool base : {false, true}) {
          const bool done =
              base ? FOUR1_zero_filled_base(a.data(), NF, n, isign, fre.data(), fim.data())
                   : FOUR1_zero_filled(a.data(), NF, n, isign, fre.data(), fim.data());
          ASSERT_TRUE(done);
          for (int64_t i = 0; i < K; ++i) {
            ASSERT_EQ(bits_of(fre[i]), bits_of(d[2 * i + 1])) << "re " << i << " base " << base;
            ASSERT_EQ(bits_of(fim[i]), bits_of(d[2 * i + 2])) << "im " << i << " base " << base;
          }
          ++checked;
        }
      }
    }
  }
  EXPECT_GT(checked, 60);
}

TEST(Four1ZeroFilled, RefusesSizesItIsNotMadeFor) {
  std::vector<float> a(8, 1.0f), re(MAXFFT), im(MAXFFT);
  EXPECT_FALSE(FOUR1_zero_filled(a.data(), 3, 2, 1, re.data(), im.data()));     // NF not 2**k
  EXPECT_FALSE(FOUR1_zero_filled(a.data(), 8, 9, 1, re.data(), im.data()));     // group > 256
  EXPECT_FALSE(FOUR1_zero_filled(a.data(), 8192, 4, 1, re.data(), im.data()));  // K > MAXFFT
  EXPECT_FALSE(FOUR1_zero_filled(a.data(), 1, 0, 1, re.data(), im.data()));     // K = 1
  EXPECT_FALSE(FOUR1_zero_filled(a.data(), 8, 2, 0, re.data(), im.data()));     // no sign
}

struct Rec {
  std::vector<int32_t> pts;  // 1-based
  int npts, nskb, nske;
};

// Records of every kind the store holds: random ones of 50..4096 points with random
// cutoffs, the lengths at the fill boundaries, and noisy decays from the file writer.
std::vector<Rec> records() {
  std::vector<Rec> out;
  std::mt19937 gen(2024);
  auto add = [&](std::vector<int32_t> v, int nskb, int nske) {
    Rec r;
    r.npts = static_cast<int>(v.size());
    r.pts.assign(1, 0);
    r.pts.insert(r.pts.end(), v.begin(), v.end());
    r.nskb = nskb;
    r.nske = nske;
    out.push_back(std::move(r));
  };
  std::uniform_int_distribution<int32_t> val(-200000, 200000);
  for (int len : {50, 51, 255, 256, 257, 261, 512, 1029, 2048, 2053, 4095, 4096}) {
    std::vector<int32_t> v(static_cast<size_t>(len));
    for (auto& x : v) x = val(gen);
    add(v, 0, 5);
  }
  std::uniform_int_distribution<int> length(50, 4096);
  for (int i = 0; i < 24; ++i) {
    const int len = length(gen);
    std::vector<int32_t> v(static_cast<size_t>(len));
    for (auto& x : v) x = val(gen) / (1 + i % 5);
    const int nskb = static_cast<int>(gen() % static_cast<unsigned>(len / 3));
    const int nske = static_cast<int>(gen() % static_cast<unsigned>(len / 3));
    add(v, nskb, nske);
  }
  mkspec::Settings s;
  s.noise = 40;
  for (int i = 0; i < 12; ++i) {
    s.points = 50 + (i * 4046) / 11;
    s.lines = {{10000.35 + 0.1 * i, 3000.0 + 500 * i, 60, 6}, {10001.2, 800, 0, 3}};
    s.drift_amp = 1000.0 * (i % 3);
    mkspec::Noise noise(static_cast<uint64_t>(i + 1));
    add(mkspec::fid_points(s, 10000.0 + 0.25 * i, noise), i % 4, 5);
  }
  return out;
}

TEST(FftexeZeroFilled, PowerIsBitForBitThatOfTheEngineBefore) {
  auto fs = std::make_unique<FftState>();
  auto st = std::make_unique<SpectrumStore>();
  int compared = 0;
  for (const Rec& r : records()) {
    for (int n = 0; n <= 5; ++n) {
      SCOPED_TRACE("npts " + std::to_string(r.npts) + " cutoffs " + std::to_string(r.nskb) + "," +
                   std::to_string(r.nske) + " n " + std::to_string(n));
      const testing::ReferenceTransform want =
          testing::reference_fftexe(r.pts.data(), r.npts, r.nskb, r.nske, n);
      // n = 0 cannot be asked for by a negated NFFT: the store's silent form takes it.
      std::copy(r.pts.begin(), r.pts.end(), st->IWORK.begin());
      st->NPTS = r.npts;
      st->NSKB = r.nskb;
      st->NSKE = r.nske;
      st->XSTEP = 1e-8f;
      FFTEXE_silent(*fs, *st, n);
      ASSERT_EQ(fs->NFFT, want.n);
      ASSERT_EQ(fs->NFILL, want.nfill);
      ASSERT_EQ(fs->NSP, want.M);
      for (int j = 1; j <= want.M; ++j) {
        ASSERT_EQ(bits_of(fs->PWR[j]), bits_of(want.PWR[j])) << "PWR(" << j << ")";
      }
      ++compared;
    }
  }
  EXPECT_EQ(compared, 48 * 6);
}

}  // namespace
}  // namespace torve
