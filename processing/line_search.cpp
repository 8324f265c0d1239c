#include "processing/line_search.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "core/fmt.hpp"
#include "core/ordered_workers.hpp"
#include "processing/decay.hpp"
#include "processing/fft.hpp"
#include "processing/peak.hpp"

namespace torve {
namespace {

constexpr double kPumpIF = 30000.0;  // kHz: the pump frequency on the IF axis
// Every fourth point enters the noise level: the transform is zero-filled 16 times, so
// neighbouring points are alike and the median of a quarter of them is the same.
constexpr int kNoiseStride = 4;
constexpr int32_t kZeroFilling = 4;  // n of the FFT screen's first transform
constexpr double kSideFrom = 4.0;    // the side windows of the local level, in r
constexpr double kSideTo = 12.0;
constexpr double kRingingDistance = 4.0;   // in r
constexpr double kRingingFraction = 0.25;  // of the stronger maximum's amplitude ...
constexpr double kRingingNoise = 3.0;      // ... plus the noise that may lift a side maximum
constexpr double kPairHeights = 3.0;       // Doppler components differ less than this
constexpr double kPairTolerance = 0.2;     // of the Doppler ratio
constexpr size_t kLearnPairs = 25;         // the clearest isolated pairs
constexpr size_t kFewestPairs = 3;         // fewer cannot show a ratio
constexpr double kSameLineErrors = 3.0;    // sightings closer than 3 fit errors ...
constexpr double kSameLineKhz = 2.0;       // ... or 2 kHz ...
constexpr double kSameLineWidths = 1.0;    // ... or one FWHH are one line
const double kLn2 = std::log(2.0);
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A peak measured in one record.
struct Peak {
  int position = 0;
  double amp = 0;  // amplitude at the top
  double snr = 0;
  PeakResult r;
  double fabs = 0;  // FPUMP + FLINE / 1000, as key O keeps it (MHz)
};

struct RecordPeaks {
  int position = 0;
  std::vector<Peak> peaks;  // ascending frequency
};

// Index of the first spectrum point at or above x kHz, and of the last at or below it.
long long first_at(double x, double DFFT) {
  return static_cast<long long>(std::ceil(x / DFFT)) + 1;
}
long long last_at(double x, double DFFT) {
  return static_cast<long long>(std::floor(x / DFFT)) + 1;
}

// Median of the values that are not 0 among SPEC[lo..hi] (kept inside 1..nsp), taking
// every `stride`-th point; -1 if none. `scratch` is reused from call to call.
double median_power(const std::vector<float>& SPEC, int nsp, long long lo, long long hi,
                    std::vector<float>& scratch, int stride = 1) {
  scratch.clear();
  for (long long j = std::max(lo, 1LL); j <= std::min(hi, static_cast<long long>(nsp));
       j += stride) {
    if (SPEC[static_cast<size_t>(j)] > 0.0f) scratch.push_back(SPEC[static_cast<size_t>(j)]);
  }
  if (scratch.empty()) return -1.0;
  const size_t n = scratch.size();
  const auto mid = scratch.begin() + static_cast<std::ptrdiff_t>(n / 2);
  std::nth_element(scratch.begin(), mid, scratch.end());
  double m = *mid;
  if (n % 2 == 0) m = (m + *std::max_element(scratch.begin(), mid)) / 2.0;
  return m;
}

// The maximum at j falls to the bisector fit's lowest cut on both sides before the
// spectrum rises above it.
bool resolved(const std::vector<float>& S, int nsp, int j, float QCUT) {
  const float h = S[static_cast<size_t>(j)];
  const float lowest = h - static_cast<float>(kNCut) * (h * QCUT) / static_cast<float>(kNCut);
  auto side = [&](int step, int end) {
    for (int k = j + step; step > 0 ? k <= end : k >= end; k += step) {
      const float v = S[static_cast<size_t>(k)];
      if (v <= lowest) return true;
      if (v > h) return false;
    }
    return false;
  };
  return side(1, nsp) && side(-1, 2);
}

// Point j lies in a band of the blanking table or within `margin` points of one, where the
// wings and ringing of a spurious line stand (blanked or not).
bool near_spurious_line(long long j, int nsp, long long margin) {
  for (const PointBand& b : spurious_bands(nsp, kModePower)) {
    if (j >= b.lo - margin && j <= b.hi + margin) return true;
  }
  return false;
}

// The peaks of the record now transformed into ds.SPEC (power): local maxima within the
// band, at least min_snr over the noise, neither ringing nor unresolved, measured by PF.
std::vector<Peak> record_peaks(const FftState& fs, const DisplaySpectrum& ds, double FPUMP,
                               double r_khz, const LineSearchSettings& set, int position,
                               std::vector<float>& scratch) {
  std::vector<Peak> out;
  const int nsp = std::min(fs.NSP, MAXFFT);
  const double DFFT = fs.DFFT;
  if (nsp < 3 || !(DFFT > 0) || !(r_khz > 0)) return out;
  const std::vector<float>& S = ds.SPEC;
  const double band_lo = kPumpIF - 500.0 * set.SBW, band_hi = kPumpIF + 500.0 * set.SBW;
  const double sigma = noise_level(fs, ds, scratch);
  if (!(sigma > 0)) return out;
  const double ringing = kRingingDistance * r_khz;
  const long long w1 = std::llround(kSideFrom * r_khz / DFFT);
  const long long w2 = std::max(w1 + 1, std::llround(kSideTo * r_khz / DFFT));
  const double noise_median_amp = std::sqrt(kLn2) * sigma;

  // The maxima that reach the threshold before the local level is taken off: those within
  // the band may be lines, those beside it may ring into it. `lift` is the amplitude over
  // the local level, the larger median amplitude of the two sides less that of noise.
  struct Max {
    int j;
    double amp, lift;
  };
  std::vector<Max> maxima;
  const long long from = std::max(2LL, first_at(band_lo - ringing, DFFT));
  const long long to = std::min(static_cast<long long>(nsp) - 1, last_at(band_hi + ringing, DFFT));
  for (long long j = from; j <= to; ++j) {
    const size_t u = static_cast<size_t>(j);
    if (!(S[u] > S[u - 1] && S[u] >= S[u + 1])) continue;
    const double amp = std::sqrt(static_cast<double>(S[u]));
    if (amp < set.min_snr * sigma) continue;
    const double left = median_power(S, nsp, j - w2, j - w1, scratch);
    const double right = median_power(S, nsp, j + w1, j + w2, scratch);
    const double level = std::sqrt(std::max({left, right, 0.0}));
    maxima.push_back({static_cast<int>(j), amp, amp - std::max(0.0, level - noise_median_amp)});
  }

  PeakState work;  // the working arrays of the fit, apart from the FFT screen's
  const long long band_first = first_at(band_lo, DFFT), band_last = last_at(band_hi, DFFT);
  for (const Max& c : maxima) {
    if (c.j < band_first || c.j > band_last || near_spurious_line(c.j, nsp, w2)) continue;
    const double snr = c.lift / sigma;
    if (snr < set.min_snr) continue;
    // A side maximum of a stronger line close by: over the local level it stands lower than
    // a quarter of that line, give or take the noise.
    const bool ring = std::any_of(maxima.begin(), maxima.end(), [&](const Max& s) {
      return s.amp > c.amp && std::abs(s.j - c.j) * DFFT <= ringing &&
             c.lift < kRingingFraction * s.lift + kRingingNoise * sigma;
    });
    if (ring || !resolved(S, nsp, c.j, work.QCUT)) continue;

    Peak p;
    p.position = position;
    p.amp = c.amp;
    p.snr = snr;
    p.r = measure_peak(work, ds, fs, (c.j - 1) * DFFT, FPUMP);
    if (p.r.edge || p.r.flat || p.r.crossings_missing > 0 || p.r.ipk != c.j) continue;
    p.fabs = work.last.fabs;
    out.push_back(p);
  }
  return out;
}

// Splitting over mean frequency of two peaks of a record.
double pair_ratio(const Peak& a, const Peak& b) {
  const double split_mhz = std::fabs(static_cast<double>(b.r.FLINE) - a.r.FLINE) / 1000.0;
  return split_mhz / ((a.fabs + b.fabs) / 2.0 - 30.0);
}

bool similar_heights(const Peak& a, const Peak& b) {
  return std::max(a.amp, b.amp) < kPairHeights * std::min(a.amp, b.amp);
}

// The ratio of the campaign: the median over its clearest isolated pairs (two neighbouring
// peaks of similar height with no other peak of their record within twice their distance),
// accepted when at least three pairs were found and half of them agree with it within the
// pair tolerance.
void learn_ratio(const std::vector<RecordPeaks>& all, LineCatalogue& cat) {
  std::vector<std::pair<double, double>> cand;  // (clarity, ratio)
  for (const RecordPeaks& rp : all) {
    const std::vector<Peak>& P = rp.peaks;
    for (size_t i = 0; i + 1 < P.size(); ++i) {
      const Peak& a = P[i];
      const Peak& b = P[i + 1];
      const double s = static_cast<double>(b.r.FLINE) - a.r.FLINE;
      if (!(s > 0)) continue;
      const bool alone_left = i == 0 || a.r.FLINE - P[i - 1].r.FLINE > 2 * s;
      const bool alone_right = i + 2 >= P.size() || P[i + 2].r.FLINE - b.r.FLINE > 2 * s;
      if (!alone_left || !alone_right || !similar_heights(a, b)) continue;
      const double ratio = pair_ratio(a, b);
      if (ratio > 0 && ratio <= kMaxDopplerRatio) cand.emplace_back(std::min(a.snr, b.snr), ratio);
    }
  }
  std::stable_sort(cand.begin(), cand.end(),
                   [](const auto& x, const auto& y) { return x.first > y.first; });
  if (cand.size() > kLearnPairs) cand.resize(kLearnPairs);
  cat.ratio = 0;
  cat.ratio_pairs = static_cast<int>(cand.size());
  cat.ratio_source = RatioSource::kNotFound;
  if (cand.size() < kFewestPairs) return;
  std::vector<double> ratios;
  for (const auto& c : cand) ratios.push_back(c.second);
  std::sort(ratios.begin(), ratios.end());
  const size_t n = ratios.size();
  const double median = n % 2 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2.0;
  const auto agree = std::count_if(ratios.begin(), ratios.end(), [&](double v) {
    return std::fabs(v - median) <= kPairTolerance * median;
  });
  if (2 * static_cast<size_t>(agree) < n) return;
  cat.ratio = median;
  cat.ratio_source = RatioSource::kLearned;
}

LineSighting single_sighting(const Peak& p) {
  LineSighting s;
  s.position = p.position;
  s.freq = p.fabs - 30.0;
  s.err = p.r.FERR;
  s.split = kNaN;
  s.snr = p.snr;
  s.fwhh = p.r.FHHI - p.r.FHLO;
  s.height = p.r.HPK;
  s.f1 = s.f2 = s.freq;
  s.err1 = s.err2 = s.err;
  return s;
}

// Two components as key = combines them after measuring them one after the other.
LineSighting doublet_sighting(const Peak& lo, const Peak& hi) {
  PeakState two;
  two.prev = {lo.r.FLINE, lo.fabs, lo.r.HPK, false};
  two.last = {hi.r.FLINE, hi.fabs, hi.r.HPK, false};
  const PeakMean m = mean_of_last_two(two, false);
  LineSighting s;
  s.position = lo.position;
  s.freq = m.fbar - 30.0;
  s.split = m.split * 1000.0;
  s.err1 = lo.r.FERR;
  s.err2 = hi.r.FERR;
  s.err = std::sqrt(s.err1 * s.err1 + s.err2 * s.err2) / 2.0;
  s.snr = std::min(lo.snr, hi.snr);
  s.fwhh = ((lo.r.FHHI - lo.r.FHLO) + (hi.r.FHHI - hi.r.FHLO)) / 2.0;
  s.height = (static_cast<double>(lo.r.HPK) + hi.r.HPK) / 2.0;
  s.f1 = lo.fabs - 30.0;
  s.f2 = hi.fabs - 30.0;
  return s;
}

// The sightings of one record: Doppler pairs matched greedily, the closest match to the
// ratio first, then every peak left over as a single line.
void record_sightings(const RecordPeaks& rp, double ratio, std::vector<LineSighting>& doublets,
                      std::vector<LineSighting>& singles) {
  const std::vector<Peak>& P = rp.peaks;
  std::vector<bool> used(P.size(), false);
  if (ratio > 0) {
    struct Edge {
      double cost;
      size_t a, b;
    };
    std::vector<Edge> edges;
    for (size_t a = 0; a < P.size(); ++a) {
      for (size_t b = a + 1; b < P.size(); ++b) {
        const double rho = pair_ratio(P[a], P[b]);
        if (std::fabs(rho - ratio) <= kPairTolerance * ratio && similar_heights(P[a], P[b]))
          edges.push_back({std::fabs(rho / ratio - 1.0), a, b});
      }
    }
    std::stable_sort(edges.begin(), edges.end(),
                     [](const Edge& x, const Edge& y) { return x.cost < y.cost; });
    for (const Edge& e : edges) {
      if (used[e.a] || used[e.b]) continue;
      used[e.a] = used[e.b] = true;
      doublets.push_back(doublet_sighting(P[e.a], P[e.b]));
    }
  }
  for (size_t i = 0; i < P.size(); ++i) {
    if (!used[i]) singles.push_back(single_sighting(P[i]));
  }
}

// Sightings closer than this (kHz) are one line: 3 fit errors, 2 kHz, or the width of the
// narrower peak (two lines that close would not be resolved in one spectrum).
double same_line_khz(double err_a, double err_b, double fwhh_a, double fwhh_b) {
  return std::max({kSameLineErrors * std::max(err_a, err_b), kSameLineKhz,
                   kSameLineWidths * std::min(fwhh_a, fwhh_b)});
}

// Groups sightings sorted by frequency: each joins the group of the one before it when
// they are close enough to be one line.
std::vector<std::vector<LineSighting>> group(std::vector<LineSighting> s) {
  std::stable_sort(s.begin(), s.end(),
                   [](const LineSighting& a, const LineSighting& b) { return a.freq < b.freq; });
  std::vector<std::vector<LineSighting>> groups;
  for (size_t i = 0; i < s.size(); ++i) {
    const bool joins = i > 0 && (s[i].freq - s[i - 1].freq) * 1000.0 <=
                                    same_line_khz(s[i].err, s[i - 1].err, s[i].fwhh, s[i - 1].fwhh);
    if (!joins) groups.emplace_back();
    groups.back().push_back(s[i]);
  }
  return groups;
}

// A single peak that is one component (or the blend) of a doublet seen in another record.
bool belongs_to(const LineSighting& single, const std::vector<LineSighting>& doublet_group) {
  for (const LineSighting& d : doublet_group) {
    const std::pair<double, double> parts[] = {{d.f1, d.err1}, {d.f2, d.err2}, {d.freq, d.err}};
    for (const auto& [f, e] : parts) {
      if (std::fabs(single.freq - f) * 1000.0 <= same_line_khz(single.err, e, single.fwhh, d.fwhh))
        return true;
    }
  }
  return false;
}

// A line while the catalogue is made: its entry and the records that saw it (ascending).
struct Entry {
  CatalogueLine line;
  std::vector<int> seen;
};

Entry entry_of(const std::vector<LineSighting>& g) {
  Entry e;
  const LineSighting* best = nullptr;
  for (const LineSighting& s : g) {
    const bool better = best == nullptr || (s.doublet() && !best->doublet()) ||
                        (s.doublet() == best->doublet() && s.snr > best->snr);
    if (better) best = &s;
  }
  e.line.best = *best;
  for (const LineSighting& s : g) e.seen.push_back(s.position);
  std::sort(e.seen.begin(), e.seen.end());
  e.seen.erase(std::unique(e.seen.begin(), e.seen.end()), e.seen.end());
  e.line.sightings = static_cast<int>(e.seen.size());
  return e;
}

// Two single lines next to each other that no record saw together, at the distance of the
// ratio and of similar heights, are the two components of one doublet, each seen in records
// of its own (at a band edge, or near the threshold). The entry combines the two best
// sightings as key = would combine them; the pump and file are those of the stronger one.
void join_halves(std::vector<Entry>& entries, double ratio) {
  if (!(ratio > 0)) return;
  struct Join {
    double cost;
    size_t i;
  };
  std::vector<Join> joins;
  for (size_t i = 0; i + 1 < entries.size(); ++i) {
    const LineSighting& a = entries[i].line.best;
    const LineSighting& b = entries[i + 1].line.best;
    if (a.doublet() || b.doublet()) continue;
    const double rho = (b.freq - a.freq) / ((a.freq + b.freq) / 2.0);
    const double ha = std::sqrt(std::max(a.height, 0.0)), hb = std::sqrt(std::max(b.height, 0.0));
    const bool together = std::any_of(entries[i].seen.begin(), entries[i].seen.end(), [&](int p) {
      return std::binary_search(entries[i + 1].seen.begin(), entries[i + 1].seen.end(), p);
    });
    if (together || std::fabs(rho - ratio) > kPairTolerance * ratio ||
        !(std::max(ha, hb) < kPairHeights * std::min(ha, hb)))
      continue;
    joins.push_back({std::fabs(rho / ratio - 1.0), i});
  }
  std::stable_sort(joins.begin(), joins.end(),
                   [](const Join& x, const Join& y) { return x.cost < y.cost; });
  std::vector<bool> used(entries.size(), false);
  for (const Join& j : joins) {
    if (used[j.i] || used[j.i + 1]) continue;
    used[j.i] = used[j.i + 1] = true;
    Entry& lo = entries[j.i];
    Entry& hi = entries[j.i + 1];
    const LineSighting a = lo.line.best, b = hi.line.best;
    LineSighting& d = lo.line.best;
    d.position = a.snr >= b.snr ? a.position : b.position;
    d.freq = ((a.freq + 30.0) + (b.freq + 30.0)) / 2.0 - 30.0;
    d.split = (b.freq - a.freq) * 1000.0;
    d.err = std::sqrt(a.err * a.err + b.err * b.err) / 2.0;
    d.snr = std::min(a.snr, b.snr);
    d.fwhh = (a.fwhh + b.fwhh) / 2.0;
    d.height = (a.height + b.height) / 2.0;
    d.f1 = a.freq;
    d.f2 = b.freq;
    d.err1 = a.err;
    d.err2 = b.err;
    lo.seen.insert(lo.seen.end(), hi.seen.begin(), hi.seen.end());
    std::sort(lo.seen.begin(), lo.seen.end());
    lo.seen.erase(std::unique(lo.seen.begin(), lo.seen.end()), lo.seen.end());
    lo.line.sightings = static_cast<int>(lo.seen.size());
    hi.seen.clear();  // marks the entry taken into lo
  }
  std::erase_if(entries, [](const Entry& e) { return e.seen.empty(); });
}

std::string progress_text(int p, int n, int peaks) {
  return "     spectrum" + fmt::I(p, 5) + " of" + fmt::I(n, 5) + ",  peaks measured" +
         fmt::I(peaks, 7);
}

}  // namespace

double noise_level(const FftState& fs, const DisplaySpectrum& ds, std::vector<float>& scratch) {
  const int nsp = std::min(fs.NSP, MAXFFT);
  const double m = median_power(ds.SPEC, nsp, 1, nsp, scratch, kNoiseStride);
  return m > 0 ? std::sqrt(m / kLn2) : 0.0;
}

namespace {

// The measuring of one record on a worker thread: the same steps as the catalogue's own
// (the record loaded and weighted, transformed with the FFT screen's first n, prepared as
// power, its peaks found), on a record, engine and display spectrum of the worker's own;
// the store is only read.
class CatalogueJob {
 public:
  CatalogueJob(const SpectrumStore& st, int32_t BLANK, const LineSearchSettings& settings)
      : st_(st), settings_(settings) {
    ds_->BLANK = BLANK;
    scratch_.reserve(MAXFFT);
  }

  void operator()(int p, std::vector<Peak>& peaks) {
    const int k = st_.INDX[p];
    const int32_t npts = std::clamp<int32_t>(st_.NPTSK[k], 0, MAXPTS);
    const int32_t nskb = st_.NSKIPB[k], nske = st_.NSKIPE[k];
    const int32_t* src = st_.IDAT(k);
    std::copy(src + 1, src + 1 + npts, IWORK_.begin() + 1);
    if (settings_.NTAU != 0) apply_decay(IWORK_.data(), npts, settings_.NTAU);
    fs_->NFFT = -kZeroFilling;
    FFTEXE(*fs_, std::span<const int32_t>(IWORK_), npts, nskb, nske, st_.XSTEPK[k], quiet_);
    const double FLO = 0.0, FHI = 2 * kPumpIF;
    const int32_t mode = kModePower;
    PPSET(*ds_, *fs_, FLO, FHI, mode);
    const int used = std::max(1, npts - nskb - nske);
    const double r_khz = 1.0 / (used * static_cast<double>(st_.XSTEPK[k])) / 1000.0;
    peaks = record_peaks(*fs_, *ds_, st_.FPUMP[p], r_khz, settings_, p, scratch_);
  }

 private:
  const SpectrumStore& st_;
  const LineSearchSettings settings_;
  std::shared_ptr<FftState> fs_ = std::make_shared<FftState>();
  std::shared_ptr<DisplaySpectrum> ds_ = std::make_shared<DisplaySpectrum>();
  std::vector<int32_t> IWORK_ = std::vector<int32_t>(MAXPTS + 1, 0);
  std::vector<float> scratch_;
  NullConsole quiet_;
};

}  // namespace

LineCatalogue find_lines(SpectrumStore& st, FftState& fs, DisplaySpectrum& ds,
                         const LineSearchSettings& settings, Console& con) {
  LineCatalogue cat;
  cat.searched = true;
  cat.settings = settings;
  cat.blanked = ds.BLANK == 1;
  const int32_t NPTS = st.NPTS, NSKB = st.NSKB, NSKE = st.NSKE;
  const float XSTEP = st.XSTEP, YSTEP = st.YSTEP;

  std::vector<RecordPeaks> all;
  std::vector<float> scratch;
  scratch.reserve(MAXFFT);
  // One record as the FFT screen shows it on entry, then its peaks.
  auto measure = [&](int p) {
    const int k = st.INDX[p];
    st.XSTEP = st.XSTEPK[k];
    st.YSTEP = st.YSTEPK[k];
    load_weighted_record(st, k, settings.NTAU);
    FFTEXE_silent(fs, st, kZeroFilling);
    const double FLO = 0.0, FHI = 2 * kPumpIF;
    const int32_t mode = kModePower;
    PPSET(ds, fs, FLO, FHI, mode);
    const int used = std::max(1, st.NPTS - st.NSKB - st.NSKE);
    const double r_khz = 1.0 / (used * static_cast<double>(st.XSTEP)) / 1000.0;
    return record_peaks(fs, ds, st.FPUMP[p], r_khz, settings, p, scratch);
  };
  auto take = [&](int p, std::vector<Peak> peaks) {
    RecordPeaks rp;
    rp.position = p;
    rp.peaks = std::move(peaks);
    cat.peaks += static_cast<int>(rp.peaks.size());
    all.push_back(std::move(rp));
    ++cat.records;
    if (settings.progress_row > 0) {
      con.text_pos(settings.progress_row, 1);
      con.write(progress_text(p, st.NSPEC, cat.peaks));
    }
    con.poll();
  };
  const int threads = worker_threads(settings.threads);
  if (threads <= 1 || st.NSPEC < 2) {
    for (int p = 1; p <= st.NSPEC; ++p) take(p, measure(p));
  } else {
    // Workers measure the records, each with its own record, engine and display spectrum;
    // this thread takes them in pump order for the count and the console, then measures
    // the last record again so that the store and the engine end as after one thread.
    const int32_t nfcall = fs.NFCALL;
    const uint64_t changes = st.IWORK_changes;
    {
      OrderedWorkers<std::vector<Peak>> workers(1, st.NSPEC, threads, [&] {
        return OrderedWorkers<std::vector<Peak>>::Job(CatalogueJob(st, ds.BLANK, settings));
      });
      for (int p = 1; p <= st.NSPEC; ++p) {
        take(p, std::move(workers.wait_for(p)));
        workers.release(p);
      }
    }
    const uint64_t before_last = st.IWORK_changes;
    measure(st.NSPEC);
    fs.NFCALL = nfcall + st.NSPEC;
    st.IWORK_changes = changes + static_cast<uint64_t>(st.NSPEC) * (st.IWORK_changes - before_last);
  }
  st.NPTS = NPTS;
  st.NSKB = NSKB;
  st.NSKE = NSKE;
  st.XSTEP = XSTEP;
  st.YSTEP = YSTEP;

  if (settings.doppler_ratio > 0) {
    cat.ratio = settings.doppler_ratio;
    cat.ratio_source = RatioSource::kGiven;
  } else if (settings.doppler_ratio == 0) {
    cat.ratio_source = RatioSource::kOff;
  } else {
    learn_ratio(all, cat);
  }

  std::vector<LineSighting> doublets, singles;
  for (const RecordPeaks& rp : all) record_sightings(rp, cat.ratio, doublets, singles);

  // Doublets first; a single peak that matches a doublet's component joins that line.
  std::vector<std::vector<LineSighting>> groups = group(std::move(doublets));
  std::vector<LineSighting> alone;
  for (const LineSighting& s : singles) {
    auto g = std::find_if(groups.begin(), groups.end(),
                          [&](const auto& dg) { return belongs_to(s, dg); });
    if (g != groups.end()) {
      g->push_back(s);
    } else {
      alone.push_back(s);
    }
  }
  for (auto& g : group(std::move(alone))) groups.push_back(std::move(g));
  std::vector<Entry> entries;
  for (const auto& g : groups) entries.push_back(entry_of(g));
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.line.best.freq < b.line.best.freq;
  });
  join_halves(entries, cat.ratio);
  for (Entry& e : entries) cat.lines.push_back(e.line);
  return cat;
}

}  // namespace torve
