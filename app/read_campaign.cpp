#include "app/read_campaign.hpp"

#include <algorithm>
#include <cstring>

#include "input/inpspe.hpp"
#include "input/readspk.hpp"
#include "input/sorth.hpp"
#include "processing/baksub.hpp"

namespace torve {

void amplitude_profile(const SpectrumStore& st, float* ampseg) {
  const int32_t* iw = st.IWORK.data();
  for (int j = 1; j <= 7; ++j) {
    const int start = st.NSKB + 20 * (j - 4);
    float amin = 1.4e9f, amax = -1.4e9f;
    for (int i = start; i <= st.NPTS; ++i) {
      const float v = static_cast<float>(iw[std::max(i, 1)]);
      amin = std::min(amin, v);
      amax = std::max(amax, v);
    }
    ampseg[j] = (amax - amin) * st.YSTEP * 1000.0f;
  }
}

int read_listed(SpectrumStore& st, Console& con, const std::string& dir, int n) {
  int slot = 1;
  int longest = 0;
  for (int s = 1; s <= n; ++s) {
    const int status = READSPK(st, con, slot, dir, st.FILNAM[s]);
    if (status != kReadOk && status != kReadChopped) continue;
    const int k = slot;
    st.ICOLK[k] = 15;
    st.NPTSK[k] = static_cast<int16_t>(st.NPTS);
    st.NSKIPB[k] = static_cast<int16_t>(st.NSKB);
    st.NSKIPE[k] = static_cast<int16_t>(st.NSKE);
    st.XSTEPK[k] = st.XSTEP;
    st.YSTEPK[k] = st.YSTEP;
    st.NAVERK[k] = st.NAVER;
    if (k != s) st.FILNAM[k] = st.FILNAM[s];
    st.INDX[k] = static_cast<int16_t>(k);
    longest = std::max(longest, st.NPTS);

    const size_t bytes = static_cast<size_t>(st.NPTS) * sizeof(int32_t);
    std::memcpy(st.IWORK.data() + 1, st.IDAT(k) + 1, bytes);
    std::memcpy(st.IWORK0.data() + 1, st.IWORK.data() + 1, bytes);
    BAKSUB(st, kProfileSmoothN);
    amplitude_profile(st, st.AMPSEG[k].data());
    ++slot;
  }
  st.NSPEC = slot - 1;
  // The current cutoffs are those of the last record read (a file skipped after it may
  // have left others).
  if (st.NSPEC > 0) st.load_cutoffs(st.NSPEC);
  st.NPTS = longest;
  st.SRCDSC = "Spectra in local directory";
  return st.NSPEC;
}

int read_campaign(SpectrumStore& st, Console& con, const std::string& dir, std::string* err) {
  const int n = INPSPE(st, con, dir, err);
  if (n < 0) return -1;
  st.NSPEC = 0;
  if (n == 0) return 0;
  const int nspec = read_listed(st, con, dir, n);
  if (nspec > 1) SORTH(st);
  return nspec;
}

}  // namespace torve
