#include "processing/extremes.hpp"

#include <algorithm>

namespace torve {
namespace {

void widen(Extremes* e, const Extremes& by) {
  e->min = std::min(e->min, by.min);
  e->max = std::max(e->max, by.max);
}

// The extremes of v[lo..hi] read point by point into *e.
void scan(const double* v, int64_t lo, int64_t hi, Extremes* e) {
  for (int64_t k = lo; k <= hi; ++k) {
    e->min = std::min(e->min, v[k]);
    e->max = std::max(e->max, v[k]);
  }
}

}  // namespace

void ExtremesPyramid::build(const double* v, int64_t n) {
  n_ = std::max<int64_t>(n, 0);
  levels_.clear();
  if (n_ == 0) return;
  std::vector<Extremes> level(static_cast<size_t>((n_ + kBlock - 1) / kBlock));
  for (size_t b = 0; b < level.size(); ++b) {
    const int64_t lo = static_cast<int64_t>(b) * kBlock + 1;
    Extremes e{v[lo], v[lo]};
    scan(v, lo + 1, std::min(lo + kBlock - 1, n_), &e);
    level[b] = e;
  }
  levels_.push_back(std::move(level));
  while (levels_.back().size() > 1) {
    const std::vector<Extremes>& below = levels_.back();
    std::vector<Extremes> up((below.size() + 1) / 2);
    for (size_t i = 0; i < up.size(); ++i) {
      up[i] = below[2 * i];
      if (2 * i + 1 < below.size()) widen(&up[i], below[2 * i + 1]);
    }
    levels_.push_back(std::move(up));
  }
}

Extremes ExtremesPyramid::range(const double* v, int64_t lo, int64_t hi) const {
  Extremes e{v[lo], v[lo]};
  // Blocks wholly inside the run, first .. last (0-based); the ends are read directly.
  const int64_t first = (lo - 1 + kBlock - 1) / kBlock;
  const int64_t last = hi / kBlock - 1;
  if (first > last) {
    scan(v, lo + 1, hi, &e);
    return e;
  }
  scan(v, lo + 1, first * kBlock, &e);
  scan(v, (last + 1) * kBlock + 1, hi, &e);
  // Blocks first .. last: the entries of each level that cover them, the half-open run
  // [l, r) halving from level to level.
  int64_t l = first, r = last + 1;
  for (size_t j = 0; j < levels_.size() && l < r; ++j, l >>= 1, r >>= 1) {
    const std::vector<Extremes>& level = levels_[j];
    if (l & 1) widen(&e, level[static_cast<size_t>(l++)]);
    if (r & 1) widen(&e, level[static_cast<size_t>(--r)]);
  }
  return e;
}

}  // namespace torve
