#include "processing/synthesis.hpp"

#include <algorithm>
#include <cmath>

#include "core/fmt.hpp"
#include "processing/decay.hpp"
#include "processing/fft.hpp"

namespace torve {

namespace {

// The window of the display spectrum's noise estimate: the whole baseband, kHz.
constexpr double kNoiseFrom = 0.0, kNoiseTo = 50000.0;
// The pump frequency lies 30 MHz above the first spectrum point.
constexpr double kPumpOffset = 30.0;

// A single-precision product truncated toward zero into the 32-bit range of IWORK.
int32_t truncated(float v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483648.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// trunc(v) limited to lo..hi, without the undefined conversion of huge values.
int64_t truncated_within(double v, int64_t lo, int64_t hi) {
  if (!(v > static_cast<double>(lo))) return lo;
  if (!(v < static_cast<double>(hi))) return hi;
  return static_cast<int64_t>(std::trunc(v));
}

}  // namespace

const char* smode_label(int32_t SMODE) {
  switch (SMODE) {
    case kModeAmplitude:
      return "A ";
    case kModeAmplitudeModified:
      return "Am";
    default:
      return "P ";
  }
}

int64_t synthesis_points(double span, double SDF) {
  const double q = span / SDF + 1.0;
  constexpr double kHuge = 1e15;  // far beyond any grid that can be held
  if (!(q < kHuge)) return static_cast<int64_t>(kHuge);
  if (!(q > 0)) return 0;
  return static_cast<int64_t>(q);
}

void synthesis_grid(SynthesisState& sy, double fpump_first, double fpump_last) {
  sy.SF0 = fpump_first - sy.SBW / 2;
  sy.span = fpump_last + sy.SBW / 2 - sy.SF0;
  sy.NSYN = synthesis_points(sy.span, sy.SDF);
}

void load_synthesis_record(SpectrumStore& st, const SynthesisState& sy, int p, int32_t NTAU) {
  const int k = st.INDX[p];
  const int32_t npts = std::clamp<int32_t>(st.NPTSK[k], 0, MAXPTS);
  st.NPTS = npts;
  if (sy.ICUTM == 0) {
    st.load_cutoffs(k);
  } else {
    st.cutoffs_slot = k;
    st.NSKB = sy.ICUT1 - 1;
    st.NSKE = std::max(0, npts - sy.ICUT2);  // a shorter record is used up to its end
  }
  st.YSTEP = st.YSTEPK[k];
  st.XSTEP = st.XSTEPK[k];

  const int32_t* src = st.IDAT(k);
  int32_t* IWORK = st.IWORK.data();
  if (sy.INOSC == 1) {
    std::copy(src + 1, src + 1 + npts, IWORK + 1);
  } else {
    const float factor = 1000.0f / static_cast<float>(std::max(st.NAVERK[k], 1));
    for (int j = 1; j <= npts; ++j) IWORK[j] = truncated(static_cast<float>(src[j]) * factor);
  }
  // Only an attenuating decay is applied here; a growing one set elsewhere is not.
  if (NTAU < 0) apply_decay(IWORK, npts, NTAU);
  st.IWORK_changed();
}

void coadd(SynthesisState& sy, double fp, const float* SPEC, int32_t NSP, double s) {
  const double f = fp;
  const double SDF = sy.SDF, SF0 = sy.SF0;
  const int64_t nsyn = std::min<int64_t>(sy.NSYN, MAXSYN);
  // The band, truncated toward zero. It can reach one point past either end of the grid
  // (k = 0 for the lowest pump frequency, NSYN + 1 through rounding at the highest);
  // those points are not stored.
  const int64_t kfirst = truncated_within((f - SF0 - sy.SBW / 2) / SDF, -1, nsyn + 1);
  const int64_t klast = truncated_within((f - SF0 + sy.SBW / 2) / SDF, -1, nsyn + 1);
  double* SYN = sy.SYN.data();
  for (int64_t k = std::max<int64_t>(kfirst, 1); k <= std::min(klast, nsyn); ++k) {
    const double x = SF0 + static_cast<double>(k - 1) * SDF;
    const double r = (x + kPumpOffset - f) / s + 1;
    const int64_t j = truncated_within(std::round(r), 0, NSP);
    if (j <= 1 || j >= NSP) continue;
    // The middle node is spectrum point j itself, not a rounded neighbour of it.
    const double x2 = static_cast<double>(j - 1) * s + (f - kPumpOffset);
    const double x1 = x2 - s;
    const double x3 = x2 + s;
    const double a =
        static_cast<double>(SPEC[j - 1]) * (x - x2) * (x - x3) / ((x1 - x2) * (x1 - x3));
    const double b = static_cast<double>(SPEC[j]) * (x - x1) * (x - x3) / ((x2 - x1) * (x2 - x3));
    const double c =
        static_cast<double>(SPEC[j + 1]) * (x - x1) * (x - x2) / ((x3 - x1) * (x3 - x2));
    SYN[k] += a + b + c;
  }
}

bool transform_synthesis_record(SynthesisState& sy, SpectrumStore& st, FftState& fs, int p,
                                int32_t NTAU, Console& con) {
  load_synthesis_record(st, sy, p, NTAU);
  if (st.NSKB >= st.NPTS - st.NSKE) return false;
  fs.NFFT = -std::max(sy.NZSYN, 1);  // negative: the silent form
  FFTEXE(fs, st, con);
  return true;
}

double synthesis_noise_level(const FftState& fs) {
  return estimate_noise(fs, kNoiseFrom, kNoiseTo);
}

void coadd_synthesis_record(SynthesisState& sy, const FftState& fs, DisplaySpectrum& ds, double fp,
                            int32_t SMODE, double PNOISE) {
  if (SMODE == kModeAmplitudeModified) {
    // Every point, the blanked ones too, with the one noise level of the synthesis.
    ds.PNOISE = PNOISE;
    ds.ANOFF = std::sqrt(PNOISE) * kAnoffPerRootNoise;
    modified_amplitude_from(ds, fs, 1);
  } else {
    const double FLO = kNoiseFrom, FHI = kNoiseTo;
    PPSET(ds, fs, FLO, FHI, SMODE);
  }
  coadd(sy, fp, ds.SPEC.data(), fs.NSP, fs.DFFT * 0.001);
}

bool synthesise_position(SynthesisState& sy, SpectrumStore& st, FftState& fs, DisplaySpectrum& ds,
                         int p, int32_t SMODE, int32_t NTAU, double PNOISE, Console& con) {
  if (!transform_synthesis_record(sy, st, fs, p, NTAU, con)) return false;
  coadd_synthesis_record(sy, fs, ds, st.FPUMP[p], SMODE, PNOISE);
  return true;
}

bool SYNTHS(SynthesisState& sy, SpectrumStore& st, FftState& fs, DisplaySpectrum& ds, int32_t SMODE,
            int32_t NTAU, Console& con, SynthesisOutcome* out) {
  if (sy.NSYN < 1 || sy.NSYN > MAXSYN) return false;
  std::fill(sy.SYN.begin() + 1, sy.SYN.begin() + 1 + sy.NSYN, 0.0);
  // The FFT screen's noise level is its own: the synthesis estimates one afresh.
  const double screen_PNOISE = ds.PNOISE, screen_ANOFF = ds.ANOFF;
  SynthesisOutcome o;
  o.decay = NTAU < 0 ? NTAU : 0;
  bool have_noise = SMODE != kModeAmplitudeModified;
  con.write("\n\n");
  for (int p = 1; p <= st.NSPEC; ++p) {
    con.write(fmt::I(p, 5));
    con.poll();
    if (!transform_synthesis_record(sy, st, fs, p, NTAU, con)) {
      ++o.left_out;
      continue;
    }
    if (!have_noise) {
      o.PNOISE = synthesis_noise_level(fs);
      have_noise = true;
    }
    coadd_synthesis_record(sy, fs, ds, st.FPUMP[p], SMODE, o.PNOISE);
    ++o.used;
    o.NSKB = st.NSKB;
    o.last_used = st.NPTS - st.NSKE;
    o.n = fs.NFFT;
  }
  if (o.used == 0) {
    // Nothing transformed: the cutoffs of the last record, and the n that was asked for.
    o.NSKB = st.NSKB;
    o.last_used = st.NPTS - st.NSKE;
    o.n = std::max(sy.NZSYN, 1);
  }
  ds.PNOISE = screen_PNOISE;
  ds.ANOFF = screen_ANOFF;
  if (out) *out = o;
  return true;
}

}  // namespace torve
