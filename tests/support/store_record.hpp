// A record put straight into the store as reading a spectral file leaves it: slot p at
// position p, the after-reading cutoffs 0 and 5, 10 ns point spacing, 1 nV units.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "input/spectrum_store.hpp"

namespace torve::testing {

inline void put_record(SpectrumStore& st, int p, double pump, const std::vector<int32_t>& pts,
                       int32_t naver = 100) {
  st.FPUMP[p] = pump;
  st.INDX[p] = static_cast<int16_t>(p);
  st.NPTSK[p] = static_cast<int16_t>(pts.size());
  st.NSKIPB[p] = 0;
  st.NSKIPE[p] = 5;
  st.XSTEPK[p] = 1e-8f;
  st.YSTEPK[p] = 1e-9f;
  st.NAVERK[p] = naver;
  std::copy(pts.begin(), pts.end(), st.IDAT(p) + 1);
}

}  // namespace torve::testing
