#include "processing/synthesis.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>
#include <vector>

#include "core/fmt.hpp"
#include "core/ordered_workers.hpp"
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

namespace {

// The points in use of slot k's record as the synthesis takes them: the record's own
// cutoffs in auto mode; points ICUT1..ICUT2 in manual mode (a shorter record up to its
// end).
struct Cutoffs {
  int32_t NPTS, NSKB, NSKE;
};
Cutoffs synthesis_cutoffs(const SpectrumStore& st, const SynthesisState& sy, int k) {
  const int32_t npts = std::clamp<int32_t>(st.NPTSK[k], 0, MAXPTS);
  if (sy.ICUTM == 0) return {npts, st.NSKIPB[k], st.NSKIPE[k]};
  return {npts, sy.ICUT1 - 1, std::max(0, npts - sy.ICUT2)};
}

// IWORK(1..NPTS) of slot k: scaled by 1000/NAVERK unless INOSC is 1, weighted by
// exp(i/NTAU) when NTAU is negative.
void synthesis_points(const SpectrumStore& st, const SynthesisState& sy, int k, int32_t npts,
                      int32_t NTAU, int32_t* IWORK) {
  const int32_t* src = st.IDAT(k);
  if (sy.INOSC == 1) {
    std::copy(src + 1, src + 1 + npts, IWORK + 1);
  } else {
    const float factor = 1000.0f / static_cast<float>(std::max(st.NAVERK[k], 1));
    for (int j = 1; j <= npts; ++j) IWORK[j] = truncated(static_cast<float>(src[j]) * factor);
  }
  // Only an attenuating decay is applied here; a growing one set elsewhere is not.
  if (NTAU < 0) apply_decay(IWORK, npts, NTAU);
}

}  // namespace

void load_synthesis_record(SpectrumStore& st, const SynthesisState& sy, int p, int32_t NTAU) {
  const int k = st.INDX[p];
  const Cutoffs c = synthesis_cutoffs(st, sy, k);
  st.NPTS = c.NPTS;
  if (sy.ICUTM == 0) {
    st.load_cutoffs(k);
  } else {
    st.cutoffs_slot = k;
    st.NSKB = c.NSKB;
    st.NSKE = c.NSKE;
  }
  st.YSTEP = st.YSTEPK[k];
  st.XSTEP = st.XSTEPK[k];
  synthesis_points(st, sy, k, c.NPTS, NTAU, st.IWORK.data());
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

void prepare_synthesis_spectrum(const FftState& fs, DisplaySpectrum& ds, int32_t SMODE,
                                double PNOISE) {
  if (SMODE == kModeAmplitudeModified) {
    // Every point, the blanked ones too, with the one noise level of the synthesis.
    ds.PNOISE = PNOISE;
    ds.ANOFF = std::sqrt(PNOISE) * kAnoffPerRootNoise;
    modified_amplitude_from(ds, fs, 1);
  } else {
    const double FLO = kNoiseFrom, FHI = kNoiseTo;
    PPSET(ds, fs, FLO, FHI, SMODE);
  }
}

void coadd_synthesis_record(SynthesisState& sy, const FftState& fs, DisplaySpectrum& ds, double fp,
                            int32_t SMODE, double PNOISE) {
  prepare_synthesis_spectrum(fs, ds, SMODE, PNOISE);
  coadd(sy, fp, ds.SPEC.data(), fs.NSP, fs.DFFT * 0.001);
}

bool synthesise_position(SynthesisState& sy, SpectrumStore& st, FftState& fs, DisplaySpectrum& ds,
                         int p, int32_t SMODE, int32_t NTAU, double PNOISE, Console& con) {
  if (!transform_synthesis_record(sy, st, fs, p, NTAU, con)) return false;
  coadd_synthesis_record(sy, fs, ds, st.FPUMP[p], SMODE, PNOISE);
  return true;
}

namespace {

// What a worker found for one position: its display spectrum, ready to be coadded.
struct Transformed {
  DisplaySpectrum ds;
  bool used = false;  // false: the cutoffs leave no point of the record
  int32_t NSP = 0;
  double DFFT = 0;
  int32_t n = 0, NSKB = 0, last_used = 0;
};

// One position of a synthesis as a worker thread transforms it, the same steps as
// transform_synthesis_record and prepare_synthesis_spectrum on the worker's own record and
// engine state; the store is only read.
class SynthesisJob {
 public:
  SynthesisJob(const SynthesisState& sy, const SpectrumStore& st, int32_t BLANK, int32_t SMODE,
               int32_t NTAU, double PNOISE)
      : sy_(sy), st_(st), BLANK_(BLANK), SMODE_(SMODE), NTAU_(NTAU), PNOISE_(PNOISE) {}

  void operator()(int p, Transformed& t) {
    const int k = st_.INDX[p];
    const Cutoffs c = synthesis_cutoffs(st_, sy_, k);
    t.used = c.NSKB < c.NPTS - c.NSKE;
    if (!t.used) return;
    synthesis_points(st_, sy_, k, c.NPTS, NTAU_, IWORK_.data());
    fs_->NFFT = -std::max(sy_.NZSYN, 1);
    FFTEXE(*fs_, std::span<const int32_t>(IWORK_), c.NPTS, c.NSKB, c.NSKE, st_.XSTEPK[k], quiet_);
    t.ds.BLANK = BLANK_;
    prepare_synthesis_spectrum(*fs_, t.ds, SMODE_, PNOISE_);
    t.NSP = fs_->NSP;
    t.DFFT = fs_->DFFT;
    t.n = fs_->NFFT;
    t.NSKB = c.NSKB;
    t.last_used = c.NPTS - c.NSKE;
  }

 private:
  const SynthesisState& sy_;
  const SpectrumStore& st_;
  const int32_t BLANK_, SMODE_, NTAU_;
  const double PNOISE_;
  std::shared_ptr<FftState> fs_ = std::make_shared<FftState>();
  std::vector<int32_t> IWORK_ = std::vector<int32_t>(MAXPTS + 1, 0);
  NullConsole quiet_;
};

}  // namespace

int synthesis_threads(const SynthesisState& sy) { return worker_threads(sy.threads); }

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
  const int threads = synthesis_threads(sy);
  if (threads <= 1 || st.NSPEC < 2) {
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
  } else {
    const int32_t nfcall = fs.NFCALL;
    const uint64_t changes = st.IWORK_changes;
    // The one noise level of the modified amplitude comes from the first record used.
    for (int p = 1; p <= st.NSPEC && !have_noise; ++p) {
      if (!transform_synthesis_record(sy, st, fs, p, NTAU, con)) continue;
      o.PNOISE = synthesis_noise_level(fs);
      have_noise = true;
    }
    {
      // Workers transform the records; this thread coadds them in position order, so
      // that every sum is formed as in one thread, and alone uses the console.
      OrderedWorkers<Transformed> workers(1, st.NSPEC, threads, [&] {
        return OrderedWorkers<Transformed>::Job(
            SynthesisJob(sy, st, ds.BLANK, SMODE, NTAU, o.PNOISE));
      });
      for (int p = 1; p <= st.NSPEC; ++p) {
        con.write(fmt::I(p, 5));
        con.poll();
        const Transformed& t = workers.wait_for(p);
        if (t.used) {
          coadd(sy, st.FPUMP[p], t.ds.SPEC.data(), t.NSP, t.DFFT * 0.001);
          ++o.used;
          o.NSKB = t.NSKB;
          o.last_used = t.last_used;
          o.n = t.n;
        } else {
          ++o.left_out;
        }
        workers.release(p);
      }
    }
    // The store's current record and the engine end as one thread leaves them: with the
    // last position loaded and, where it is used, transformed and prepared.
    if (transform_synthesis_record(sy, st, fs, st.NSPEC, NTAU, con)) {
      prepare_synthesis_spectrum(fs, ds, SMODE, o.PNOISE);
    }
    fs.NFCALL = nfcall + o.used;
    st.IWORK_changes = changes + static_cast<uint64_t>(st.NSPEC);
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
