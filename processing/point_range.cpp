#include "processing/point_range.hpp"

#include <algorithm>
#include <climits>

#include "core/fmt.hpp"

namespace torve {

void drawing_cutoffs(int32_t npts, int32_t* nskb, int32_t* nske) {
  npts = std::max(npts, 0);
  // The cursors stand within the record, the left one before the right one.
  *nske = std::clamp(*nske, 0, std::max(npts - 1, 0));
  *nskb = std::clamp(*nskb, 0, std::max(npts - *nske - 1, 0));
  // Too few points in use: give back leading points, down to none skipped.
  while (*nskb > 0 && (npts - *nske) - *nskb < kMinPointsInUse) *nskb /= 2;
}

PointRange range_of_points_in_use(const int32_t* IWORK, int32_t npts, int32_t nskb, int32_t nske) {
  drawing_cutoffs(npts, &nskb, &nske);
  const int32_t last = std::max(npts, 0) - nske;
  int32_t lo = INT32_MAX, hi = INT32_MIN;
  for (int32_t i = std::max(nskb, 1); i <= last; ++i) {
    lo = std::min(lo, IWORK[i]);
    hi = std::max(hi, IWORK[i]);
  }
  if (lo >= hi) return {-1, 1};
  return {lo, hi};
}

std::string per_average_field(float sum, int32_t NAVER, int w, int d) {
  if (NAVER <= 0) return fmt::X(w - 3) + "n/a";
  return fmt::F(sum / static_cast<float>(NAVER), w, d);
}

}  // namespace torve
