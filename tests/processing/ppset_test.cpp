// Display spectrum preparation: the three modes, the noise estimate and its window rules,
// the zero-frequency blank and the spurious-line blanks.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "processing/display_spectrum.hpp"

namespace torve {
namespace {

constexpr float kUntouched = 7.0f;

std::unique_ptr<FftState> flat_power(int nsp, float value, double dfft) {
  auto fs = std::make_unique<FftState>();
  fs->NSP = nsp;
  fs->DFFT = dfft;
  for (int j = 1; j <= nsp; ++j) fs->PWR[j] = value;
  return fs;
}

struct BlankCase {
  int nsp;
  int mode;
  int zero_to;  // SPEC(1..zero_to) = 0
  int half;     // half-width of each spurious band
  std::array<int, 5> centre;
};

class PpsetBlankTest : public ::testing::TestWithParam<BlankCase> {};

// Every point is zero exactly where the zero-frequency blank or one of the five bands
// says, and keeps its converted value everywhere else; points above NSP are untouched.
TEST_P(PpsetBlankTest, BlanksExactlyTheListedRanges) {
  const BlankCase& bc = GetParam();
  auto fs = flat_power(bc.nsp, 4.0f, 1e5 / (2.0 * bc.nsp));
  auto ds = std::make_unique<DisplaySpectrum>();
  ds->BLANK = 1;
  ds->PNOISE = 1.0;  // mode 3: sqrt(3) - 0.707 everywhere, no estimate
  std::fill(ds->SPEC.begin(), ds->SPEC.end(), kUntouched);
  PPSET(*ds, *fs, 0.0, 50000.0, bc.mode);

  const float expect[] = {0.0f, 4.0f, 2.0f,
                          static_cast<float>(std::sqrt(3.0) - 0.707 * std::sqrt(1.0))};
  for (int j = 1; j <= bc.nsp; ++j) {
    bool blanked = j <= bc.zero_to;
    for (int c : bc.centre) blanked = blanked || (j >= c - bc.half && j <= c + bc.half);
    ASSERT_EQ(ds->SPEC[j], blanked ? 0.0f : expect[bc.mode]) << "point " << j;
  }
  EXPECT_EQ(ds->SPEC[bc.nsp + 1], kUntouched);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PpsetBlankTest,
    ::testing::Values(BlankCase{32768, 1, 655, 131, {4096, 8192, 12288, 24576, 28672}},
                      BlankCase{32768, 2, 655, 176, {4096, 8192, 12288, 24576, 28672}},
                      BlankCase{32768, 3, 655, 176, {4096, 8192, 12288, 24576, 28672}},
                      BlankCase{8192, 1, 164, 33, {1024, 2048, 3072, 6144, 7168}},
                      BlankCase{8192, 2, 164, 44, {1024, 2048, 3072, 6144, 7168}},
                      BlankCase{8192, 3, 164, 44, {1024, 2048, 3072, 6144, 7168}},
                      // nint(327.68) = 328, nint(65.536) = 66, trunc(66 * 1.35 = 89.1) = 89
                      BlankCase{16384, 1, 328, 66, {2048, 4096, 6144, 12288, 14336}},
                      BlankCase{16384, 3, 328, 89, {2048, 4096, 6144, 12288, 14336}},
                      // nint(81.92) = 82, nint(16.384) = 16, trunc(21.6) = 21
                      BlankCase{4096, 1, 82, 16, {512, 1024, 1536, 3072, 3584}},
                      BlankCase{4096, 2, 82, 21, {512, 1024, 1536, 3072, 3584}},
                      // nint(40.96) = 41, nint(8.192) = 8, trunc(10.8) = 10
                      BlankCase{2048, 1, 41, 8, {256, 512, 768, 1536, 1792}},
                      BlankCase{2048, 2, 41, 10, {256, 512, 768, 1536, 1792}},
                      // the smallest spectrum: nint(2.56) = 3, nint(0.512) = 1, trunc(1.35) = 1
                      BlankCase{128, 1, 3, 1, {16, 32, 48, 96, 112}},
                      BlankCase{128, 3, 3, 1, {16, 32, 48, 96, 112}}));

TEST(Ppset, ListedBandEndsForNsp32768) {
  // The band ends as a user reads them: 3965..4227 in power, 3920..4272 in amplitude.
  for (int mode : {1, 2}) {
    auto fs = flat_power(32768, 1.0f, 1.52587890625);
    auto ds = std::make_unique<DisplaySpectrum>();
    ds->BLANK = 1;
    PPSET(*ds, *fs, 0.0, 50000.0, mode);
    const int lo = mode == 1 ? 3965 : 3920, hi = mode == 1 ? 4227 : 4272;
    EXPECT_NE(ds->SPEC[lo - 1], 0.0f);
    EXPECT_EQ(ds->SPEC[lo], 0.0f);
    EXPECT_EQ(ds->SPEC[hi], 0.0f);
    EXPECT_NE(ds->SPEC[hi + 1], 0.0f);
    EXPECT_EQ(ds->SPEC[655], 0.0f);
    EXPECT_NE(ds->SPEC[656], 0.0f);
  }
}

TEST(Ppset, BlankingOffOrUnsetLeavesOnlyTheZeroFrequencyBlank) {
  for (int blank : {-1, 0, 2}) {
    auto fs = flat_power(8192, 9.0f, 6.1);
    auto ds = std::make_unique<DisplaySpectrum>();
    ds->BLANK = blank;
    PPSET(*ds, *fs, 0.0, 50000.0, 2);
    for (int j = 1; j <= 164; ++j) ASSERT_EQ(ds->SPEC[j], 0.0f);
    for (int j = 165; j <= 8192; ++j) ASSERT_EQ(ds->SPEC[j], 3.0f) << j;
  }
}

TEST(Ppset, ModeConversions) {
  auto fs = std::make_unique<FftState>();
  fs->NSP = 256;
  fs->DFFT = 10.0;
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(-2.0f, 50.0f);
  for (int j = 1; j <= 256; ++j) fs->PWR[j] = u(rng);
  fs->PWR[100] = 0.0f;
  fs->PWR[101] = -3.0f;

  auto ds = std::make_unique<DisplaySpectrum>();
  ds->BLANK = -1;
  PPSET(*ds, *fs, 0.0, 1e9, 1);
  for (int j = 6; j <= 256; ++j) ASSERT_EQ(ds->SPEC[j], fs->PWR[j]);

  PPSET(*ds, *fs, 0.0, 1e9, 2);
  for (int j = 6; j <= 256; ++j) {
    const float want = fs->PWR[j] > 0 ? static_cast<float>(std::sqrt(double(fs->PWR[j]))) : 0.0f;
    ASSERT_EQ(ds->SPEC[j], want) << j;
  }
  EXPECT_EQ(ds->SPEC[100], 0.0f);
  EXPECT_EQ(ds->SPEC[101], 0.0f);

  ds->PNOISE = 4.0;
  PPSET(*ds, *fs, 0.0, 1e9, 3);
  EXPECT_DOUBLE_EQ(ds->ANOFF, 0.707 * 2.0);
  for (int j = 6; j <= 256; ++j) {
    const double v = std::sqrt(std::fabs(double(fs->PWR[j]) - 4.0)) - 1.414;
    ASSERT_EQ(ds->SPEC[j], static_cast<float>(v > 0 ? v : 0.0)) << j;
  }
}

TEST(Ppset, OtherModeValuesKeepSpecAndOnlyBlank) {
  for (int mode : {0, 4}) {
    auto fs = flat_power(8192, 9.0f, 6.1);
    auto ds = std::make_unique<DisplaySpectrum>();
    ds->BLANK = 1;
    std::fill(ds->SPEC.begin(), ds->SPEC.end(), kUntouched);
    PPSET(*ds, *fs, 0.0, 50000.0, mode);
    EXPECT_EQ(ds->SPEC[164], 0.0f);
    EXPECT_EQ(ds->SPEC[165], kUntouched);
    // Widened as in the amplitude modes: 1024 +- 44.
    EXPECT_EQ(ds->SPEC[980], 0.0f);
    EXPECT_EQ(ds->SPEC[979], kUntouched);
    EXPECT_EQ(ds->SPEC[1068], 0.0f);
    EXPECT_EQ(ds->SPEC[1069], kUntouched);
    EXPECT_EQ(ds->PNOISE, 0.0);
  }
}

// Noise spectrum around 1 with strong lines inside the window.
std::unique_ptr<FftState> noisy_with_lines() {
  auto fs = std::make_unique<FftState>();
  fs->NSP = 8192;
  fs->DFFT = 6.103515625;
  std::mt19937 rng(11);
  std::exponential_distribution<float> noise(1.0f);
  for (int j = 1; j <= fs->NSP; ++j) fs->PWR[j] = noise(rng);
  for (int c : {4200, 4500, 5100, 5600})
    for (int d = -3; d <= 3; ++d) fs->PWR[c + d] = 400.0f / (1 + d * d);
  return fs;
}

// Reference: mean of the window points not above twice the window mean, the window being
// the points with FLO <= x < FHI - DFFT.
double reference_noise(const FftState& fs, double flo, double fhi) {
  std::vector<double> w;
  for (int j = 1; j <= fs.NSP; ++j) {
    const double x = (j - 1) * fs.DFFT;
    if (x >= flo && x < fhi - fs.DFFT) w.push_back(fs.PWR[j]);
  }
  double s = 0;
  for (double v : w) s += v;
  const double t = 2 * s / w.size();
  double ks = 0;
  int n = 0;
  for (double v : w)
    if (v <= t) {
      ks += v;
      ++n;
    }
  return ks / n;
}

TEST(PpsetNoise, LeavesOutPointsAboveTwiceTheWindowMean) {
  auto fs = noisy_with_lines();
  auto ds = std::make_unique<DisplaySpectrum>();
  const double flo = 25000.0, fhi = 35000.0;
  PPSET(*ds, *fs, flo, fhi, 3);
  const double want = reference_noise(*fs, flo, fhi);
  EXPECT_NEAR(ds->PNOISE, want, 1e-12 * want);
  EXPECT_NEAR(ds->PNOISE, 0.9, 0.2);  // the lines do not lift the noise level
  EXPECT_DOUBLE_EQ(ds->ANOFF, std::sqrt(want) * 0.707);

  // The whole window mean would be far higher: the lines were really left out.
  double s = 0;
  int n = 0;
  for (int j = 1; j <= fs->NSP; ++j) {
    const double x = (j - 1) * fs->DFFT;
    if (x >= flo && x < fhi - fs->DFFT) {
      s += fs->PWR[j];
      ++n;
    }
  }
  EXPECT_GT(s / n, 1.2 * ds->PNOISE);
}

TEST(PpsetNoise, EstimatedOnceAndReusedForLaterSpectra) {
  auto fs = noisy_with_lines();
  auto ds = std::make_unique<DisplaySpectrum>();
  PPSET(*ds, *fs, 25000.0, 35000.0, 3);
  const double first = ds->PNOISE;
  for (int j = 1; j <= fs->NSP; ++j) fs->PWR[j] *= 100.0f;  // another, stronger spectrum
  PPSET(*ds, *fs, 0.0, 50000.0, 3);
  EXPECT_EQ(ds->PNOISE, first);
  const double v = std::sqrt(std::fabs(double(fs->PWR[3000]) - first)) - 0.707 * std::sqrt(first);
  EXPECT_EQ(ds->SPEC[3000], static_cast<float>(std::max(0.0, v)));
}

// The window starts at the first point with x >= FLO (a point exactly at FLO counts) and
// ends before the first point with x >= FHI - DFFT (a point exactly there does not).
TEST(PpsetNoise, WindowEndsAtExactPointPositions) {
  auto fs = flat_power(1024, 0.0f, 10.0);
  for (int j = 1; j <= 1024; ++j) fs->PWR[j] = static_cast<float>(j);
  fs->PWR[150] = 1e6f;  // a strong line: above twice the window mean, left out
  // FLO = 1000 is point 101, FHI - DFFT = 1990 is point 200: the window is 101..199.
  double sum = 0;
  for (int j = 101; j <= 199; ++j) sum += j;
  const double want = (sum - 150) / 98;
  auto ds = std::make_unique<DisplaySpectrum>();
  PPSET(*ds, *fs, 1000.0, 2000.0, 3);
  EXPECT_DOUBLE_EQ(ds->PNOISE, want);
}

TEST(PpsetNoise, WindowWithoutPointsFallsBackToTheWholeSpectrum) {
  auto fs = noisy_with_lines();
  const double last_x = (fs->NSP - 1) * fs->DFFT;
  const double whole = reference_noise(*fs, 0.0, 1e30);
  struct Case {
    const char* what;
    double flo, fhi;
  };
  const Case cases[] = {
      {"start beyond the last point", last_x + 1.0, last_x + 100.0},
      {"window reaching past the last point", 30000.0, last_x + 2 * fs->DFFT},
      {"stop at the first point", 0.0, 0.5 * fs->DFFT},
  };
  for (const Case& c : cases) {
    auto ds = std::make_unique<DisplaySpectrum>();
    PPSET(*ds, *fs, c.flo, c.fhi, 3);
    EXPECT_NEAR(ds->PNOISE, whole, 1e-12 * whole) << c.what;
  }
}

TEST(PpsetNoise, WindowNarrowerThanOneStepUsesTheTwoPointsAtItsStart) {
  auto fs = flat_power(1024, 1.0f, 10.0);
  // a = 501 (x = 5000); stop at a, so c = 500; no threshold: both points count even
  // though one is far above the other.
  fs->PWR[500] = 1.0f;
  fs->PWR[501] = 99.0f;
  auto ds = std::make_unique<DisplaySpectrum>();
  PPSET(*ds, *fs, 4995.0, 5000.0, 3);
  EXPECT_DOUBLE_EQ(ds->PNOISE, 50.0);
}

TEST(PpsetNoise, RefinementRecomputesFromTheZeroBlankOnwards) {
  auto fs = noisy_with_lines();
  auto ds = std::make_unique<DisplaySpectrum>();
  ds->BLANK = 1;
  PPSET(*ds, *fs, 25000.0, 35000.0, 3);
  const float below = ds->SPEC[10];
  ds->PNOISE *= 1.1;
  refine_modified_amplitude(*ds, *fs);
  const double pn = ds->PNOISE;
  EXPECT_EQ(ds->SPEC[10], below);
  for (int i = 164; i <= fs->NSP; ++i) {
    const double v = std::sqrt(std::fabs(double(fs->PWR[i]) - pn)) - 0.707 * std::sqrt(pn);
    ASSERT_EQ(ds->SPEC[i], static_cast<float>(std::max(0.0, v))) << i;
  }
}

}  // namespace
}  // namespace torve
