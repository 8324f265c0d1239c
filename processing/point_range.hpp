// The range of the points in use of an interferogram, as the Single interferogram screen
// finds it when it draws the record: the cutoffs first made to leave at least 51 points
// where the record allows, then the smallest and largest point between them. The same
// numbers scale the "Y" spectrum dump and fill the header display's range rows.
#pragma once

#include <cstdint>
#include <string>

namespace torve {

// Fewer points in use than this make the drawing take back some of the leading cutoff.
constexpr int kMinPointsInUse = 51;

// The cutoffs the drawing uses for a record of `npts` points: the end cutoff kept inside
// the record, the leading one before it, and the leading one halved (integer division)
// while fewer than kMinPointsInUse points are in use and it is not yet 0.
void drawing_cutoffs(int32_t npts, int32_t* nskb, int32_t* nske);

struct PointRange {
  int32_t IMIN = 0, IMAX = 0;
};

// IMIN and IMAX of IWORK(nskb .. npts - nske) (1-based, element 0 unused; the last
// skipped leading point included, point 0 never), with cutoffs as drawing_cutoffs leaves
// them. A record whose points in use are all equal, or that has none, gives -1 and 1.
PointRange range_of_points_in_use(const int32_t* IWORK, int32_t npts, int32_t nskb, int32_t nske);

// A value per averaged cycle in an Fw.d field: `sum` is the value summed over NAVER
// averages, divided here (single precision). A record of no averages (or a damaged count
// below 0) has no such value: "n/a", right-aligned.
std::string per_average_field(float sum, int32_t NAVER, int w, int d);

}  // namespace torve
