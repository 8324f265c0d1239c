// The least and greatest value of any run of a long array of points, without reading the
// run: a pyramid of the extremes of blocks of points, of pairs of blocks, of pairs of
// pairs, built once in one pass. A plot that shows two million points in a few hundred
// pixel columns asks for the extremes of every column at each redraw; each answer costs
// a few dozen steps, however many points the column holds.
#pragma once

#include <cstdint>
#include <vector>

namespace torve {

struct Extremes {
  double min = 0, max = 0;
};

class ExtremesPyramid {
 public:
  // Points per block of the finest level: a run shorter than this is read directly.
  static constexpr int64_t kBlock = 16;

  // Builds the pyramid of v[1..n] (1-based). It describes these values until the next
  // build: the caller builds it again whenever they change.
  void build(const double* v, int64_t n);
  // The number of points it was built for (0 before the first build).
  int64_t size() const { return n_; }
  // The extremes of v[lo..hi], 1 <= lo <= hi <= size(); v is the array it was built from.
  Extremes range(const double* v, int64_t lo, int64_t hi) const;

 private:
  int64_t n_ = 0;
  // levels_[0][b]: the extremes of block b (points b*kBlock+1 .. (b+1)*kBlock); each
  // further level holds the extremes of pairs of entries of the one below.
  std::vector<std::vector<Extremes>> levels_;
};

}  // namespace torve
