// The line search on generated surveys: what it finds is checked against the lines that
// were put into the records, and its signal-to-noise ratios against a computation of the
// spectrum and its noise written out here; side maxima of strong lines, pure noise, close
// lines, the Doppler ratio and the spurious lines of the blanking table.
#include "processing/line_search.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "processing/decay.hpp"
#include "processing/display_spectrum.hpp"
#include "processing/fft.hpp"
#include "processing/fft_state.hpp"
#include "support/power_reference.hpp"
#include "support/recording_console.hpp"
#include "support/survey.hpp"

namespace torve {
namespace {

using testing::InjectedLine;
using testing::Survey;

constexpr double kRatio = 1.2e-5;  // Doppler splitting / frequency of the surveys

struct Search {
  std::unique_ptr<SpectrumStore> st = std::make_unique<SpectrumStore>();
  std::unique_ptr<FftState> fs = std::make_unique<FftState>();
  std::unique_ptr<DisplaySpectrum> ds = std::make_unique<DisplaySpectrum>();
  LineCatalogue cat;
};

std::unique_ptr<Search> search(const Survey& s, uint64_t seed, LineSearchSettings set = {},
                               int32_t BLANK = -1) {
  auto r = std::make_unique<Search>();
  s.fill(*r->st, seed);
  r->ds->BLANK = BLANK;
  set.SBW = s.band;
  NullConsole con;
  r->cat = find_lines(*r->st, *r->fs, *r->ds, set, con);
  return r;
}

// The peak amplitude a component of unit FID amplitude and decay tau gets in the power
// spectrum of a 4096-point record (cutoffs 0 and 5, n = 4): a noise-free record through the
// plain double-precision transform of the test support.
double unit_peak(double tau) {
  static std::map<double, double> known;
  if (known.count(tau)) return known[tau];
  constexpr double kAmp = 1e5;
  mkspec::Settings s;
  s.cavity_mhz = 0;
  s.lines = {{10000.1234, kAmp, 0, tau}};
  mkspec::Noise none(1);
  std::vector<int32_t> pts = mkspec::fid_points(s, 10000.0, none);
  pts.insert(pts.begin(), 0);  // 1-based
  const std::vector<double> p = testing::reference_power(pts.data(), 4096, 0, 5, 4);
  return known[tau] = std::sqrt(*std::max_element(p.begin() + 1, p.end())) / kAmp;
}

// The root-mean-square amplitude that white noise of standard deviation `noise` on the
// points (plus the rounding of each point to an integer) gives in the power spectrum of a
// 4096-point record: the power of each of the two folded entries is the variance times the
// sum of the squared window weights of the used points, (j - 1) / M on the rising flank, and
// the spectrum is divided by 4M times the window energy.
double noise_amplitude(double noise) {
  const int used = 4096 - 5, M = 16 * 4096 / 2;
  double energy = 0, weights = 0;
  for (int j = 1; j <= 2 * M; ++j) {
    const double w = 1.0 - std::fabs(static_cast<double>(j - 1 - M)) / M;
    energy += w * w;
  }
  for (int j = 1; j < used; ++j) weights += std::pow((j - 1.0) / M, 2);
  const double variance = noise * noise + 1.0 / 12.0;
  return std::sqrt(2.0 * variance * weights / (4.0 * M * energy));
}

// The spectral signal-to-noise ratio of a line's weaker component in record p.
double spectral_snr(const Survey& s, const InjectedLine& l, int p) {
  return s.weaker_amplitude(l, p) * unit_peak(l.tau) / noise_amplitude(s.noise);
}
double best_spectral_snr(const Survey& s, const InjectedLine& l) {
  double best = 0;
  for (int p : s.seen_by(l)) best = std::max(best, spectral_snr(s, l, p));
  return best;
}

// The catalogue entries that stand for injected line l: its doublet (mean within 2 kHz or
// half its splitting), or one of its components taken alone.
bool stands_for(const LineSighting& b, const InjectedLine& l) {
  if (std::fabs(b.freq - l.f) * 1000 <= std::max(2.0, l.split / 4)) return true;
  const double lo = l.f - l.split / 2000, hi = l.f + l.split / 2000;
  return !b.doublet() && std::min(std::fabs(b.freq - lo), std::fabs(b.freq - hi)) * 1000 <=
                             std::max(2.0, l.split / 4);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Two surveys of 80 doublets over 100 MHz near 20 GHz, scanned in 200 steps of 0.5 MHz,
// each line seen by three records. Splittings of about 240 kHz keep the two components from
// pulling each other's bisector by more than a few hundred Hz: the splitting the fit gives
// is then the splitting put in, up to the noise. The signal-to-noise ratios of the FID run
// from 0.3 (in the spectrum about 1 to 2, not to be found) to 300 (in the spectrum over
// 1000).
TEST(LineSearch, SurveysOfRandomDoublets) {
  int strong = 0, exact = 0, clear = 0, listed = 0;
  std::vector<double> errors;
  for (uint64_t seed : {18, 19}) {
    SCOPED_TRACE("survey " + std::to_string(seed));
    Survey s;
    testing::add_random_doublets(s, seed, 80, kRatio, 0.3, 300, {10, 14, 20}, 0.5);
    const auto r = search(s, 100 * seed);
    const LineCatalogue& cat = r->cat;
    ASSERT_EQ(cat.records, s.records);
    EXPECT_EQ(cat.ratio_source, RatioSource::kLearned);
    EXPECT_NEAR(cat.ratio, kRatio, 0.02 * kRatio);

    std::vector<int> entries_of(s.lines.size(), 0);
    for (size_t i = 0; i < s.lines.size(); ++i) {
      const InjectedLine& l = s.lines[i];
      const CatalogueLine* hit = nullptr;
      for (const CatalogueLine& c : cat.lines) {
        if (!stands_for(c.best, l)) continue;
        ++entries_of[i];
        hit = &c;
      }
      if (best_spectral_snr(s, l) >= 10) {
        ++clear;
        listed += hit != nullptr;
      }
      if (s.fid_snr(l) < 10) continue;
      ++strong;
      if (hit == nullptr) continue;
      const double err = std::fabs(hit->best.freq - l.f) * 1000;
      if (err <= 2 && std::fabs(hit->best.split - l.split) <= 2) ++exact;
      if (s.fid_snr(l) >= 30) errors.push_back(err);
    }
    // No line twice, and nothing that is not one of the lines put in: no side maximum of
    // a strong line, no noise.
    for (size_t i = 0; i < s.lines.size(); ++i) EXPECT_LE(entries_of[i], 1) << s.lines[i].f;
    for (const CatalogueLine& c : cat.lines) {
      const bool known = std::any_of(s.lines.begin(), s.lines.end(),
                                     [&](const InjectedLine& l) { return stands_for(c.best, l); });
      EXPECT_TRUE(known) << "listed at " << c.best.freq << " with snr " << c.best.snr;
    }
  }
  // Lines of a signal-to-noise ratio of 10 in the FID: their doublet mean within 2 kHz and
  // their splitting within 2 kHz, the mean within 0.5 kHz (median) above 30.
  ASSERT_GE(strong, 50) << "the surveys hold too few clear lines to judge";
  EXPECT_GE(exact, 0.95 * strong) << exact << " of " << strong;
  EXPECT_LE(median(errors), 0.5);
  // Lines of a signal-to-noise ratio of 10 in the spectrum are listed.
  EXPECT_GE(listed, 0.95 * clear) << listed << " of " << clear;
}

// Single lines far apart: the signal-to-noise ratio of each against the one worked out here
// from the transform and the noise of the points; a line too weak for the threshold is not
// listed. The noise level of a record of noise alone is the amplitude worked out here.
TEST(LineSearch, SignalToNoiseRatioOfIsolatedLines) {
  Survey s;
  s.records = 40;
  s.lines = {{20002.1, 0.8 * s.noise, 0, 14},
             {20006.3, 4 * s.noise, 0, 14},
             {20010.2, 12 * s.noise, 0, 14},
             {20014.4, 40 * s.noise, 0, 20}};
  const auto r = search(s, 7);
  for (const InjectedLine& l : s.lines) {
    SCOPED_TRACE("line at " + std::to_string(l.f));
    const auto c = std::find_if(r->cat.lines.begin(), r->cat.lines.end(),
                                [&](const CatalogueLine& e) { return stands_for(e.best, l); });
    if (best_spectral_snr(s, l) < 4) {
      EXPECT_EQ(c, r->cat.lines.end());
      continue;
    }
    ASSERT_NE(c, r->cat.lines.end());
    EXPECT_NEAR(c->best.snr / spectral_snr(s, l, c->best.position), 1.0, 0.15);
    EXPECT_EQ(c->sightings, 3);
    EXPECT_TRUE(std::isnan(c->best.split));
  }
  EXPECT_EQ(r->cat.lines.size(), 3u);

  Survey quiet;
  quiet.records = 1;
  quiet.fill(*r->st, 3);
  load_weighted_record(*r->st, 1, 0);
  r->st->XSTEP = r->st->XSTEPK[1];
  FFTEXE_silent(*r->fs, *r->st, 4);
  const double FLO = 0, FHI = 50000;
  const int32_t mode = kModePower;
  PPSET(*r->ds, *r->fs, FLO, FHI, mode);
  std::vector<float> scratch;
  EXPECT_NEAR(noise_level(*r->fs, *r->ds, scratch) / noise_amplitude(quiet.noise), 1.0, 0.05);
}

// Strong lines with a long decay ring: the record ends before they have decayed, and side
// maxima stand all around them (shown here on the plain transform of a record without
// noise). None of them is a line; the lines themselves are listed once each.
TEST(LineSearch, SideMaximaOfStrongLinesAreNotLines) {
  Survey s;
  s.records = 40;
  s.lines = {{20004.3, 3000 * s.noise, 0, 40},
             {20010.7, 3000 * s.noise, kRatio * 20010.7e3, 40},
             {20016.2, 300 * s.noise, 0, 25}};

  mkspec::Settings clean = s.settings();
  clean.noise = 0;
  clean.lines.resize(1);
  mkspec::Noise none(1);
  std::vector<int32_t> pts = mkspec::fid_points(clean, 20004.1, none);
  pts.insert(pts.begin(), 0);
  const std::vector<double> p = testing::reference_power(pts.data(), 4096, 0, 5, 4);
  const double DFFT = 1e5 / 65536;  // kHz
  const int top = static_cast<int>(std::max_element(p.begin() + 1, p.end()) - p.begin());
  int side = 0;
  for (int j = top - 200; j <= top + 200; ++j) {
    const bool beside = std::abs(j - top) * DFFT >= 30;
    side += beside && p[j] > p[j - 1] && p[j] >= p[j + 1] && std::sqrt(p[j] / p[top]) > 0.02;
  }
  EXPECT_GE(side, 6) << "the strong line does not ring";

  LineSearchSettings set;
  set.doppler_ratio = kRatio;  // one doublet seen by two records teaches no ratio
  const auto r = search(s, 11, set);
  ASSERT_EQ(r->cat.lines.size(), s.lines.size());
  for (size_t i = 0; i < s.lines.size(); ++i) {
    const LineSighting& b = r->cat.lines[i].best;
    EXPECT_NEAR(b.freq, s.lines[i].f, 0.001) << i;
    if (s.lines[i].split > 0) {
      EXPECT_NEAR(b.split, s.lines[i].split, 2.0);
    } else {
      EXPECT_TRUE(std::isnan(b.split)) << i;
    }
  }
}

// A thousand records of noise alone: nothing reaches the threshold. (Records of 2048
// points keep the test short; the transform has 32768 points.)
TEST(LineSearch, ThousandRecordsOfNoiseGiveNoLine) {
  Survey s;
  s.records = 1000;
  s.points = 2048;
  const auto r = search(s, 5);
  EXPECT_EQ(r->cat.records, 1000);
  EXPECT_EQ(r->cat.peaks, 0);
  EXPECT_TRUE(r->cat.lines.empty());
}

TEST(LineSearch, CloseLinesStayTwo) {
  struct Case {
    const char* what;
    double snr1, snr2, split, ratio;
  } cases[] = {
      {"two equal lines", 100, 100, 0, kLearnDopplerRatio},
      {"one ten times weaker", 200, 20, 0, kLearnDopplerRatio},
      {"two doublets", 100, 100, kRatio * 20005.0e3, kRatio},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Survey s;
    s.records = 20;
    s.lines = {{20005.0, c.snr1 * s.noise, c.split, 14}, {20005.3, c.snr2 * s.noise, c.split, 14}};
    LineSearchSettings set;
    set.doppler_ratio = c.ratio;
    const auto r = search(s, 21, set);
    ASSERT_EQ(r->cat.lines.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
      const LineSighting& b = r->cat.lines[i].best;
      EXPECT_NEAR(b.freq, s.lines[i].f, 0.002);
      if (c.split > 0) {
        EXPECT_NEAR(b.split, c.split, 2.0);
      }
    }
  }
}

// Three doublets: the ratio learned from them, given, given as 0 (no doublets: their
// components are single lines), or given wrong (no pair matches); single lines alone teach
// no ratio.
TEST(LineSearch, DopplerRatio) {
  Survey s;
  s.records = 34;
  for (double f : {20003.0, 20008.0, 20013.0})
    s.lines.push_back({f, 50 * s.noise, kRatio * f * 1e3, 14});
  struct Case {
    double given;
    RatioSource source;
    size_t lines;
    bool doublets;
  } cases[] = {
      {kLearnDopplerRatio, RatioSource::kLearned, 3, true},
      {kRatio, RatioSource::kGiven, 3, true},
      {0, RatioSource::kOff, 6, false},
      {2 * kRatio, RatioSource::kGiven, 6, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    LineSearchSettings set;
    set.doppler_ratio = c.given;
    const auto r = search(s, 4, set);
    EXPECT_EQ(r->cat.ratio_source, c.source);
    if (c.source == RatioSource::kLearned) {
      EXPECT_NEAR(r->cat.ratio, kRatio, 0.02 * kRatio);
    } else if (c.source == RatioSource::kGiven) {
      EXPECT_EQ(r->cat.ratio, c.given);
    }
    ASSERT_EQ(r->cat.lines.size(), c.lines);
    for (const CatalogueLine& l : r->cat.lines) EXPECT_EQ(l.best.doublet(), c.doublets);
  }

  Survey singles = s;
  for (InjectedLine& l : singles.lines) l.split = 0;
  const auto r = search(singles, 4);
  EXPECT_EQ(r->cat.ratio_source, RatioSource::kNotFound);
  EXPECT_EQ(r->cat.ratio, 0);
  EXPECT_EQ(r->cat.lines.size(), 3u);
}

// With 10 ns sampling the blanking table's lines stand 7.5 MHz (among others) from the
// pump: a line there is never listed, blanked or not; one 3.1 MHz from the pump is.
TEST(LineSearch, KnownSpuriousLinesAreNeverListed) {
  Survey s;
  s.records = 1;
  s.band = 20;
  s.cavity = 0;
  s.lines = {{20007.5, 100 * s.noise, 0, 14}, {20003.1, 100 * s.noise, 0, 14}};
  for (int32_t BLANK : {-1, 1}) {
    SCOPED_TRACE(BLANK);
    const auto r = search(s, 2, {}, BLANK);
    EXPECT_EQ(r->cat.blanked, BLANK == 1);
    ASSERT_EQ(r->cat.lines.size(), 1u);
    EXPECT_NEAR(r->cat.lines[0].best.freq, 20003.1, 0.001);
  }
}

// The running count goes to the row it is given; the current spectrum's values are left as
// they were.
TEST(LineSearch, RunningCountAndCurrentValues) {
  Survey s;
  s.records = 12;
  Search r;
  s.fill(*r.st, 1);
  r.st->NPTS = 777;
  r.st->NSKB = 11;
  r.st->NSKE = 22;
  r.st->XSTEP = 2e-8f;
  r.st->YSTEP = 3e-9f;
  testing::RecordingConsole con;
  LineSearchSettings set;
  set.progress_row = 6;
  find_lines(*r.st, *r.fs, *r.ds, set, con);
  EXPECT_NE(con.coloured.find("{@6,1}     spectrum   12 of   12,  peaks measured      0"),
            std::string::npos)
      << con.coloured;
  EXPECT_EQ(r.st->NPTS, 777);
  EXPECT_EQ(r.st->NSKB, 11);
  EXPECT_EQ(r.st->NSKE, 22);
  EXPECT_EQ(r.st->XSTEP, 2e-8f);
  EXPECT_EQ(r.st->YSTEP, 3e-9f);
}

}  // namespace
}  // namespace torve
