// The intensity zoom keys never drive a scale to 0 or to infinity: after any number of
// presses the opposite key still acts.
#include "screens/intensity_zoom.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace torve {
namespace {

TEST(IntensityZoom, YScaleStaysWhereTheOppositeKeyWorks) {
  for (const bool coarse : {false, true}) {
    SCOPED_TRACE(coarse ? "coarse" : "fine");
    // 1000 presses of W: far more than 250, which used to reach 0.
    float y = 2.5f;
    int taken = 0;
    for (int i = 0; i < 1000; ++i) taken += zoom_yscale(&y, false, coarse);
    EXPECT_GE(y, kMinYScale);
    EXPECT_LT(taken, 1000);
    const float low = y;
    EXPECT_TRUE(zoom_yscale(&y, true, coarse));
    EXPECT_GT(y, low);

    // 1000 presses of Z: the scale stays finite and W brings it down again.
    for (int i = 0; i < 1000; ++i) zoom_yscale(&y, true, coarse);
    EXPECT_LE(y, kMaxYScale);
    EXPECT_TRUE(std::isfinite(y));
    const float high = y;
    EXPECT_TRUE(zoom_yscale(&y, false, coarse));
    EXPECT_LT(y, high);
  }
}

TEST(IntensityZoom, StepsAreTheScreenFactors) {
  float y = 3.0f;
  ASSERT_TRUE(zoom_yscale(&y, true, true));
  EXPECT_EQ(y, 3.0f * 1.1f * 1.364f);
  ASSERT_TRUE(zoom_yscale(&y, false, true));
  EXPECT_EQ(y, 3.0f * 1.1f * 1.364f / 1.1f / 1.364f);
  EXPECT_NEAR(y, 3.0f, 1e-6f);
  // A refused key leaves the value exactly as it was.
  float top = kMaxYScale;
  EXPECT_FALSE(zoom_yscale(&top, true, false));
  EXPECT_EQ(top, kMaxYScale);
}

TEST(IntensityZoom, FftRangeStaysWhereTheOppositeKeyWorks) {
  struct Key {
    float f;
    int times;
  };
  const Key W{0.5f, 1}, w{0.95f, 1}, Z{2.0f, 2}, z{1.1f, 2};
  for (const auto& [in, out] : {std::pair{W, Z}, std::pair{w, z}}) {
    float vmax = 1.0e6f;
    for (int i = 0; i < 3000; ++i) zoom_range(0.0f, &vmax, in.f, in.times);
    EXPECT_GE(vmax, kMinFftRange);
    const float low = vmax;
    EXPECT_TRUE(zoom_range(0.0f, &vmax, out.f, out.times));
    EXPECT_GT(vmax, low);
    for (int i = 0; i < 3000; ++i) zoom_range(0.0f, &vmax, out.f, out.times);
    EXPECT_TRUE(std::isfinite(vmax));
    EXPECT_LE(vmax, kMaxFftRange);
    const float high = vmax;
    EXPECT_TRUE(zoom_range(0.0f, &vmax, in.f, in.times));
    EXPECT_LT(vmax, high);
  }
  // Z is the factor 2 applied twice: a range four times larger.
  float vmax = 3.0f;
  ASSERT_TRUE(zoom_range(0.0f, &vmax, Z.f, Z.times));
  EXPECT_EQ(vmax, 12.0f);
}

}  // namespace
}  // namespace torve
