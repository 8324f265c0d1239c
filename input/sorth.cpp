/*
 * Orders spectra by ascending pump frequency in place. A heap sort over FPUMP(1..NSPEC) moves each
 * INDX entry along with its frequency. The resulting INDX(p), the slot a spectrum came from, is
 * then used to gather AMPSEG and FILNAM into the new order.
 */
#include "input/sorth.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace torve {

void SORTH(SpectrumStore& st) {
  auto& ra = st.FPUMP;
  auto& ib = st.INDX;
  const int n = st.NSPEC;
  if (n < 2) return;

  // With n = 5, l starts at 3, so nodes 2 and 1 are sifted to build the heap before extraction
  // begins.
  int l = n / 2 + 1;
  int ir = n;
  for (;;) {
    double v;
    int32_t w;
    if (l > 1) {
      --l;
      v = ra[l];
      w = ib[l];
    } else {
      v = ra[ir];
      w = ib[ir];
      ra[ir] = ra[1];
      ib[ir] = ib[1];
      --ir;
      if (ir == 1) {
        ra[1] = v;
        ib[1] = w;
        break;
      }
    }
    int i = l;
    int j = l + l;
    while (j <= ir) {
      if (j < ir && ra[j] < ra[j + 1]) ++j;
      if (v < ra[j]) {
        ra[i] = ra[j];
        ib[i] = ib[j];
        i = j;
        j += j;
      } else {
        break;
      }
    }
    ra[i] = v;
    ib[i] = w;
  }

  // The amplitude profiles and the file names follow their spectra.
  std::vector<float> col(static_cast<size_t>(n) + 1);
  for (int c = 1; c <= 7; ++c) {
    for (int p = 1; p <= n; ++p) col[p] = st.AMPSEG[p][c];
    for (int p = 1; p <= n; ++p) st.AMPSEG[p][c] = col[ib[p]];
  }
  std::vector<std::string> names(static_cast<size_t>(n) + 1);
  for (int p = 1; p <= n; ++p) names[p] = std::move(st.FILNAM[p]);
  for (int p = 1; p <= n; ++p) st.FILNAM[p] = std::move(names[ib[p]]);
}

}  // namespace torve
