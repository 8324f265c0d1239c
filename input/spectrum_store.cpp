#include "input/spectrum_store.hpp"

#include <algorithm>

namespace torve {

SpectrumStore::SpectrumStore()
    : TBLOCK(MAXSPC + 1, std::string(256, ' ')),
      KP(MAXSPC + 1, std::array<int16_t, 33>{}),
      RP(MAXSPC + 1, std::array<double, 25>{}),
      IDAT_(static_cast<size_t>(MAXSPC + 1) * (MAXPTS + 1), 0),
      NPTSK(MAXSPC + 1, 0),
      NSKIPB(MAXSPC + 1, 0),
      NSKIPE(MAXSPC + 1, 0),
      XSTEPK(MAXSPC + 1, 0.0f),
      YSTEPK(MAXSPC + 1, 0.0f),
      NAVERK(MAXSPC + 1, 0),
      SPTITL(MAXSPC + 1, std::string(50, ' ')),
      SAMPLE(MAXSPC + 1, std::string(20, ' ')),
      TMDATE(MAXSPC + 1, std::string(20, ' ')),
      DELAYK(MAXSPC + 1, 0.0),
      IDMIN(MAXSPC + 1, 0),
      IDMAX(MAXSPC + 1, 0),
      FPUMP(MAXSPC + 1, 0.0),
      INDX(MAXSPC + 1, 0),
      FILNAM(MAXSPC + 1),
      AMPSEG(MAXSPC + 1, std::array<float, 8>{}),
      ICOLK(MAXSPC + 1, 0),
      IWORK(MAXPTS + 1, 0),
      IWORK0(MAXPTS + 1, 0) {}

void SpectrumStore::restore_IWORK() {
  const int32_t n = std::clamp(NPTS, 0, MAXPTS);
  // A record that already stands as loaded is not counted as changed.
  if (std::equal(IWORK0.begin() + 1, IWORK0.begin() + 1 + n, IWORK.begin() + 1)) return;
  std::copy(IWORK0.begin() + 1, IWORK0.begin() + 1 + n, IWORK.begin() + 1);
  IWORK_changed();
}

void SpectrumStore::load_cutoffs(int k) {
  NSKB = NSKIPB[k];
  NSKE = NSKIPE[k];
  cutoffs_slot = k;
}

std::string SpectrumStore::filnam12(int p) const {
  std::string s = FILNAM[p].substr(0, 12);
  s.resize(12, ' ');
  return s;
}

}  // namespace torve
