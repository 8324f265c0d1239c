// The range of the points in use: which points the scan covers after the leading cutoff is
// halved, and the -1..1 range of a flat record.
#include "processing/point_range.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace torve {
namespace {

// A record of n points (1-based) where point i holds i, except the points set in `pokes`.
std::vector<int32_t> ramp(int n, std::vector<std::pair<int, int32_t>> pokes = {}) {
  std::vector<int32_t> v(static_cast<size_t>(n) + 1, 0);
  for (int i = 1; i <= n; ++i) v[static_cast<size_t>(i)] = i;
  for (auto [i, x] : pokes) v[static_cast<size_t>(i)] = x;
  return v;
}

TEST(PointRange, ScansTheCutoffsTheDrawingUses) {
  struct Case {
    const char* what;
    int n, nskb, nske;
    std::vector<std::pair<int, int32_t>> pokes;
    int want_nskb, want_nske;
    int32_t imin, imax;
  } cases[] = {
      {"stored cutoffs: points 1..95", 100, 0, 5, {}, 0, 5, 1, 95},
      {"the last skipped leading point counts", 100, 10, 5, {}, 10, 5, 10, 95},
      {"points outside the scan do not count", 100, 10, 5, {{9, -500}, {96, 900}}, 10, 5, 10, 95},
      {"35 in use: 60 halved to 30", 100, 60, 5, {}, 30, 5, 30, 95},
      {"5 in use: 90 halved to 45, then 22", 100, 90, 5, {}, 22, 5, 22, 95},
      {"a short record halves down to none skipped", 40, 8, 5, {}, 0, 5, 1, 35},
      {"an end cutoff past the record keeps one point: flat", 100, 0, 200, {}, 0, 99, -1, 1},
      {"negative points", 100, 0, 5, {{50, -70000}}, 0, 5, -70000, 95},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<int32_t> rec = ramp(c.n, c.pokes);
    int32_t nskb = c.nskb, nske = c.nske;
    drawing_cutoffs(c.n, &nskb, &nske);
    EXPECT_EQ(nskb, c.want_nskb);
    EXPECT_EQ(nske, c.want_nske);
    const PointRange r = range_of_points_in_use(rec.data(), c.n, c.nskb, c.nske);
    EXPECT_EQ(r.IMIN, c.imin);
    EXPECT_EQ(r.IMAX, c.imax);
  }
}

TEST(PointRange, FlatOrEmptyRecordsGiveMinusOneToOne) {
  const std::vector<int32_t> flat(301, 42);
  const PointRange a = range_of_points_in_use(flat.data(), 300, 0, 5);
  EXPECT_EQ(a.IMIN, -1);
  EXPECT_EQ(a.IMAX, 1);
  const std::vector<int32_t> none(1, 0);
  const PointRange b = range_of_points_in_use(none.data(), 0, 0, 5);
  EXPECT_EQ(b.IMIN, -1);
  EXPECT_EQ(b.IMAX, 1);
}

}  // namespace
}  // namespace torve
