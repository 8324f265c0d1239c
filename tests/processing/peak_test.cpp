// Bisector peak measurement: accuracy on synthetic lines, the search, the crossings, the
// edge exit, the peak history and the plain and weighted means.
#include "processing/peak.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <vector>

namespace torve {
namespace {

constexpr double kPi = 3.14159265358979323846;

// A display spectrum of nsp points with spacing dfft from a shape in point units.
std::vector<float> sampled(int nsp, const std::function<double(double)>& shape) {
  std::vector<float> s(nsp + 1, 0.0f);
  for (int i = 1; i <= nsp; ++i) s[i] = static_cast<float>(shape(i));
  return s;
}

double lorentz(double i, double centre, double hwhh, double height) {
  const double d = (i - centre) / hwhh;
  return height / (1 + d * d);
}
double gauss(double i, double centre, double sigma, double height) {
  const double d = (i - centre) / sigma;
  return height * std::exp(-0.5 * d * d);
}

constexpr int kNsp = 4096;
constexpr double kDfft = 1.52587890625;  // kHz

TEST(PeakFit, LineSymmetricAboutASamplePoint) {
  const int centre = 2000;
  for (double hwhh : {5.0, 9.0, 20.0}) {
    const auto spec = sampled(kNsp, [&](double i) { return lorentz(i, centre, hwhh, 350.0); });
    PeakState ps;
    // Start on the flank, a few points off the top.
    const PeakResult r = PF(ps, spec, kNsp, kDfft, (centre + 3 - 1) * kDfft, 0.5f);
    ASSERT_FALSE(r.edge);
    EXPECT_EQ(r.ipk, centre);
    EXPECT_FLOAT_EQ(r.HPK, 350.0f);
    EXPECT_NEAR(r.FLINE / kDfft + 1.0, centre, 1e-4) << hwhh;
    EXPECT_NEAR(r.F40 / kDfft + 1.0, centre, 1e-4) << hwhh;
    EXPECT_LT(r.FERR, 1e-4 * kDfft);
    EXPECT_NEAR(r.slope, 0.0, 1e-6);
    // Half height of a Lorentzian at centre -+ hwhh, up to linear interpolation.
    EXPECT_NEAR((r.FHHI - r.FHLO) / kDfft, 2 * hwhh, 0.05 * hwhh);
  }
}

struct OffGridCase {
  const char* shape;
  double width;   // half width at half height (Lorentzian) or sigma (Gaussian), points
  double offset;  // centre offset from a sample point
};

class PeakOffGrid : public ::testing::TestWithParam<OffGridCase> {};

// A line at least 10 points wide at half height, centred between samples.
TEST_P(PeakOffGrid, CentreWithinFivePercentOfASpacing) {
  const OffGridCase& c = GetParam();
  const double centre = 1500 + c.offset;
  const bool lor = c.shape[0] == 'L';
  const auto spec = sampled(kNsp, [&](double i) {
    return lor ? lorentz(i, centre, c.width, 80.0) : gauss(i, centre, c.width, 80.0);
  });
  PeakState ps;
  const PeakResult r = PF(ps, spec, kNsp, kDfft, (centre - 4) * kDfft, 0.5f);
  ASSERT_FALSE(r.edge);
  EXPECT_NEAR(r.FLINE / kDfft + 1.0, centre, 0.05) << c.shape << " " << c.width;
  const double fwhh = lor ? 2 * c.width : 2.3548200450309493 * c.width;
  EXPECT_NEAR((r.FHHI - r.FHLO) / kDfft, fwhh, 0.02 * fwhh);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PeakOffGrid,
    ::testing::Values(OffGridCase{"Lorentz", 5.0, 0.5}, OffGridCase{"Lorentz", 5.0, 0.23},
                      OffGridCase{"Lorentz", 12.0, 0.71}, OffGridCase{"Gauss", 4.3, 0.5},
                      OffGridCase{"Gauss", 4.3, 0.37}, OffGridCase{"Gauss", 9.0, 0.86}));

// A triangle: flanks straight between samples, so every crossing lies on the flank.
TEST(PeakFit, CrossingsLieOnStraightFlanks) {
  const double apex = 700.3, height = 100.0, slope = 2.0;  // per point
  const auto spec =
      sampled(kNsp, [&](double i) { return std::max(0.0, height - slope * std::fabs(i - apex)); });
  PeakState ps;
  const PeakResult r = PF(ps, spec, kNsp, kDfft, 690 * kDfft, 0.5f);
  ASSERT_FALSE(r.edge);
  const double h = r.HPK;  // the top sample, below the apex
  EXPECT_EQ(r.ipk, 700);
  for (int k = 1; k <= kNCut; ++k) {
    const double lev = h - k * (h * 0.5) / 20;
    EXPECT_NEAR(r.LEV[k], lev, 1e-4);
    const double d = (height - r.LEV[k]) / slope;  // distance from the apex, points
    EXPECT_NEAR(r.XLO[k] / kDfft + 1, apex - d, 2e-3) << k;
    EXPECT_NEAR(r.XHI[k] / kDfft + 1, apex + d, 2e-3) << k;
    EXPECT_NEAR(r.XMID[k] / kDfft + 1, apex, 2e-3) << k;
  }
  EXPECT_NEAR(r.FLINE / kDfft + 1, apex, 2e-3);
  // With QCUT 0.5 the lowest cut is the half height.
  EXPECT_NEAR(r.XLO[20], r.FHLO, 1e-3);
  EXPECT_NEAR(r.XHI[20], r.FHHI, 1e-3);
  EXPECT_EQ(r.crossings_missing, 0);
}

TEST(PeakFit, ErrorReflectsScatterOfTheBisector) {
  // An asymmetric line (steeper on the right) has a tilted bisector; a noisy one a
  // non-zero fit error. Reference: the same least-squares fit in plain double.
  const auto spec = sampled(kNsp, [&](double i) {
    const double d = i - 1200.4;
    const double w = d < 0 ? 9.0 : 5.0;
    return 60.0 / (1 + (d / w) * (d / w)) + 0.3 * std::sin(1.7 * i);
  });
  PeakState ps;
  const PeakResult r = PF(ps, spec, kNsp, kDfft, 1195 * kDfft, 0.5f);
  ASSERT_FALSE(r.edge);
  double sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
  for (int k = 1; k <= 20; ++k) {
    const double y = r.LEV[k], x = r.XMID[k];
    sx += x;
    sy += y;
    sxx += x * x;
    sxy += x * y;
    syy += y * y;
  }
  const double ym = sy / 20, xm = sx / 20;
  const double lyy = syy - 20 * ym * ym, lxy = sxy - 20 * xm * ym, lxx = sxx - 20 * xm * xm;
  const double b = lxy / lyy;
  const double top = xm + b * (r.HPK - ym);  // x at the peak height
  EXPECT_NEAR(r.slope, b, 1e-6 * std::fabs(b) + 1e-9);
  EXPECT_NEAR(r.FLINE, top, 1e-3);
  EXPECT_NEAR(r.F40, top - 0.6 * r.HPK * b, 1e-3);
  EXPECT_GT(r.slope, 0.0);  // wider on the left: the bisector moves left going down
  // Intercept error at the top: sqrt(sum dy^2 * var(b) / 20) with dy from the top.
  double s_dy2 = 0;
  for (int k = 1; k <= 20; ++k) s_dy2 += (r.LEV[k] - r.HPK) * (r.LEV[k] - r.HPK);
  const double var_b = (lxx / lyy - b * b) / 18;
  EXPECT_NEAR(r.FERR, std::sqrt(s_dy2 * var_b / 20), 1e-3 * std::sqrt(s_dy2 * var_b / 20));
  EXPECT_GT(r.FERR, 0.0f);
}

// Steps 2 to 5 of the measurement written out from the arithmetic as stated: cut heights,
// crossings and half height in single precision, the fit sums in double precision.
struct StatedPf {
  float lev[kNCut + 1], xlo[kNCut + 1], xhi[kNCut + 1], xmid[kNCut + 1];
  float fline, f40, ferr, fhlo, fhhi;
};
StatedPf stated_pf(const std::vector<float>& s, int nsp, double dfft, int i, float q) {
  StatedPf t{};
  const float h = s[i];
  auto right = [&](float lev, float* out) {
    for (int k = i; k <= nsp; ++k)
      if (s[k] <= lev) {
        const float u = static_cast<float>(k - 1) + (lev - s[k - 1]) / (s[k] - s[k - 1]);
        *out = static_cast<float>((u - 1) * dfft);
        return;
      }
  };
  auto left = [&](float lev, float* out) {
    for (int m = i; m >= 2; --m)
      if (s[m] <= lev) {
        const float u = static_cast<float>(m) + (lev - s[m]) / (s[m + 1] - s[m]);
        *out = static_cast<float>((u - 1) * dfft);
        return;
      }
  };
  for (int r = 1; r <= kNCut; ++r) {
    const float hq = h * q;
    const float rhq = static_cast<float>(r) * hq;
    t.lev[r] = h - rhq / 20.0f;
    right(t.lev[r], &t.xhi[r]);
    left(t.lev[r], &t.xlo[r]);
    t.xmid[r] = (t.xlo[r] + t.xhi[r]) * 0.5f;
  }
  const double x0 = t.xmid[1];
  double sx = 0, sy = 0, sxy = 0, sxx = 0, syy = 0;
  for (int r = 1; r <= kNCut; ++r) {
    const double dx = double(t.xmid[r]) - x0, dy = double(t.lev[r]) - double(h);
    sx += dx;
    sy += dy;
    sxy += dx * dy;
    sxx += dx * dx;
    syy += dy * dy;
  }
  const double lyy = syy - sy * sy / 20, lxy = sxy - sx * sy / 20;
  const double b = lxy / lyy, a = (sx - b * sy) / 20;
  t.fline = static_cast<float>(x0 + a);
  const float h06 = 0.6f * h;
  t.f40 = static_cast<float>(x0 + a - double(h06) * b);
  const float sb2 = static_cast<float>(((sxx - sx * sx / 20) / lyy - b * b) / 18);
  t.ferr = static_cast<float>(std::sqrt(syy * double(sb2) / 20));
  const float h2 = 0.5f * h;
  t.fhhi = static_cast<float>((nsp - 1) * dfft);
  t.fhlo = static_cast<float>(dfft);
  right(h2, &t.fhhi);
  left(h2, &t.fhlo);
  return t;
}

// Every single-precision step rounds as stated: levels, crossings, bisector, the fitted
// line frequency, F40, the error and the half-height positions agree bit for bit.
TEST(PeakFit, EveryStepRoundsAsStated) {
  struct Case {
    double centre, wl, wr;  // asymmetric line, widths left and right in points
    float q;
    double dfft;
  };
  const Case cases[] = {{1200.4, 9.0, 5.0, 0.5f, kDfft},
                        {800.77, 4.0, 6.5, 0.3f, 6.103515625},
                        {2500.1, 15.0, 11.0, 0.8f, 0.3814697265625}};
  for (const Case& c : cases) {
    const auto spec = sampled(kNsp, [&](double i) {
      const double d = i - c.centre;
      const double w = d < 0 ? c.wl : c.wr;
      return 60.0 / (1 + (d / w) * (d / w)) + 0.4 * std::sin(1.3 * i);
    });
    PeakState ps;
    const PeakResult r = PF(ps, spec, kNsp, c.dfft, (c.centre - 2) * c.dfft, c.q);
    ASSERT_FALSE(r.edge);
    const StatedPf t = stated_pf(spec, kNsp, c.dfft, r.ipk, c.q);
    for (int k = 1; k <= kNCut; ++k) {
      ASSERT_EQ(r.LEV[k], t.lev[k]) << k;
      ASSERT_EQ(r.XLO[k], t.xlo[k]) << k;
      ASSERT_EQ(r.XHI[k], t.xhi[k]) << k;
      ASSERT_EQ(r.XMID[k], t.xmid[k]) << k;
    }
    EXPECT_EQ(r.FLINE, t.fline);
    EXPECT_EQ(r.F40, t.f40);
    EXPECT_EQ(r.FERR, t.ferr);
    EXPECT_GT(r.FERR, 0.0f);
    EXPECT_EQ(r.FHLO, t.fhlo);
    EXPECT_EQ(r.FHHI, t.fhhi);
  }
}

// A right flank that levels off above some cut heights: those right crossings keep the
// values of the previous measurement, and the half height, never reached on the right,
// lies at the last point; mirrored, the left half height falls back to one step.
TEST(PeakFit, FlankThatNeverFallsKeepsOldCrossingsAndHalfHeightFallsBack) {
  const int nsp = 400;
  const double dfft = 2.0;
  PeakState ps;
  const auto first = sampled(nsp, [](double i) { return lorentz(i, 200, 6, 100); });
  const PeakResult a = PF(ps, first, nsp, dfft, 199 * dfft, 0.5f);
  ASSERT_FALSE(a.edge);
  ASSERT_EQ(a.crossings_missing, 0);

  // Falls to a floor of 80 on the right: cuts 97.5 .. 82.5 (r = 1..7) are crossed, cuts
  // 80 .. 50 (r = 8..20) are not.
  const auto shelf_right = sampled(nsp, [](double i) {
    return i <= 200 ? lorentz(i, 200, 6, 100) : 80 + lorentz(i, 200, 6, 20);
  });
  const PeakResult b = PF(ps, shelf_right, nsp, dfft, 199 * dfft, 0.5f);
  ASSERT_FALSE(b.edge);
  EXPECT_EQ(b.ipk, 200);
  EXPECT_EQ(b.crossings_missing, 13);
  for (int k = 1; k <= 7; ++k) EXPECT_NE(b.XHI[k], a.XHI[k]) << k;
  for (int k = 8; k <= kNCut; ++k) EXPECT_EQ(b.XHI[k], a.XHI[k]) << k;
  for (int k = 1; k <= kNCut; ++k) EXPECT_EQ(b.XLO[k], a.XLO[k]) << k;  // same left flank
  EXPECT_EQ(b.FHHI, static_cast<float>((nsp - 1) * dfft));
  EXPECT_EQ(b.FHLO, a.FHLO);

  const auto shelf_left = sampled(nsp, [](double i) {
    return i >= 200 ? lorentz(i, 200, 6, 100) : 80 + lorentz(i, 200, 6, 20);
  });
  const PeakResult c = PF(ps, shelf_left, nsp, dfft, 201 * dfft, 0.5f);
  ASSERT_FALSE(c.edge);
  EXPECT_EQ(c.crossings_missing, 13);
  for (int k = 8; k <= kNCut; ++k) EXPECT_EQ(c.XLO[k], b.XLO[k]) << k;
  EXPECT_EQ(c.FHLO, static_cast<float>(dfft));
  EXPECT_EQ(c.FHHI, a.FHHI);
}

TEST(PeakSearch, ClimbsFromTheFlankAndStaysOnAPlateau) {
  std::vector<float> s(101, 1.0f);
  for (int i = 40; i <= 60; ++i) s[i] = 10.0f - std::fabs(i - 50.0f) * 0.4f;
  s[50] = s[51] = s[52] = 12.0f;  // flat top
  PeakState ps;
  EXPECT_EQ(PF(ps, s, 100, 1.0, 42.0, 0.5f).ipk, 50);  // climbs right to the first top point
  EXPECT_EQ(PF(ps, s, 100, 1.0, 58.0, 0.5f).ipk, 52);  // climbs left
  for (int start : {50, 51, 52}) EXPECT_EQ(PF(ps, s, 100, 1.0, start - 1.0, 0.5f).ipk, start);
}

TEST(PeakSearch, EdgeExitReportsTheWholeSpectrumWidth) {
  const int nsp = 500;
  const double dfft = 3.0;
  const auto rising = sampled(nsp, [](double i) { return i; });
  PeakState ps;
  struct Case {
    double f0;
    int reached;
  };
  for (const Case c : {Case{0.0, 1}, Case{100.0, nsp - 1}, Case{1e9, nsp}, Case{-50.0, 1}}) {
    const PeakResult r = PF(ps, rising, nsp, dfft, c.f0, 0.5f);
    EXPECT_TRUE(r.edge) << c.f0;
    EXPECT_EQ(r.ipk, c.reached);
    EXPECT_FLOAT_EQ(r.FLINE, static_cast<float>((c.reached - 1) * dfft));
    EXPECT_FLOAT_EQ(r.FERR, static_cast<float>((nsp - 1) * dfft));
    EXPECT_EQ(r.HPK, rising[c.reached]);
  }
}

TEST(PeakHistory, EdgeExitAfterAGoodMeasurementShowsNothingOld) {
  auto fs = std::make_unique<FftState>();
  auto ds = std::make_unique<DisplaySpectrum>();
  fs->NSP = kNsp;
  fs->DFFT = kDfft;
  for (int i = 1; i <= kNsp; ++i) ds->SPEC[i] = static_cast<float>(lorentz(i, 2000.3, 6, 50));
  PeakState ps;
  const PeakResult good = measure_peak(ps, *ds, *fs, 1998 * kDfft, 9000.0);
  ASSERT_FALSE(good.edge);
  EXPECT_TRUE(peak_construction(good, 1.0, 1.0, 60.0).drawn);

  const PeakResult bad = measure_peak(ps, *ds, *fs, 0.0, 9000.0);
  EXPECT_TRUE(bad.edge);
  EXPECT_EQ(bad.F40, 0.0f);
  EXPECT_EQ(bad.FHLO, 0.0f);
  EXPECT_EQ(bad.FHHI, 0.0f);
  for (int k = 1; k <= kNCut; ++k) EXPECT_EQ(bad.XMID[k], 0.0f);
  const PeakConstruction c = peak_construction(bad, 1.0, 1.0, 60.0);
  EXPECT_FALSE(c.drawn);
  EXPECT_EQ(c.n_ellipses, 0);
  EXPECT_TRUE(ps.last.unusable);
  EXPECT_EQ(ps.prev.pos, good.FLINE);
  EXPECT_TRUE(mean_of_last_two(ps, false).uses_unusable);
}

TEST(PeakHistory, MeasureShiftsAndMarkerShiftsPositionsOnly) {
  auto fs = std::make_unique<FftState>();
  auto ds = std::make_unique<DisplaySpectrum>();
  fs->NSP = kNsp;
  fs->DFFT = kDfft;
  for (int i = 1; i <= kNsp; ++i)
    ds->SPEC[i] = static_cast<float>(lorentz(i, 1000, 6, 40) + lorentz(i, 1100, 6, 90));
  const double fpump = 12345.678;
  PeakState ps;
  const PeakResult a = measure_peak(ps, *ds, *fs, 995 * kDfft, fpump);
  const PeakResult b = measure_peak(ps, *ds, *fs, 1103 * kDfft, fpump);
  EXPECT_EQ(ps.prev.pos, a.FLINE);
  EXPECT_EQ(ps.prev.height, a.HPK);
  EXPECT_EQ(ps.last.pos, b.FLINE);
  EXPECT_EQ(ps.last.height, b.HPK);
  EXPECT_DOUBLE_EQ(ps.last.fabs, fpump + b.FLINE / 1000.0f);

  PeakMean m = mean_of_last_two(ps, false);
  EXPECT_NEAR(m.xbar, (double(a.FLINE) + b.FLINE) / 2, 1e-3);
  EXPECT_NEAR(m.fbar, fpump + (double(a.FLINE) + b.FLINE) / 2000, 1e-6);  // 1 Hz
  EXPECT_NEAR(m.split, std::fabs(double(a.FLINE) - b.FLINE) / 1000, 1e-12);
  EXPECT_NEAR(m.split, 100 * kDfft / 1000, 1e-4);

  // Weighted by sqrt of the heights (amplitudes in power mode).
  m = mean_of_last_two(ps, true);
  const double wa = std::sqrt(double(a.HPK)), wb = std::sqrt(double(b.HPK));
  EXPECT_NEAR(m.xbar, (a.FLINE * wa + b.FLINE * wb) / (wa + wb), 1e-3);
  EXPECT_NEAR(m.split, 100 * kDfft / 1000, 1e-4);  // splitting stays unweighted
  EXPECT_FALSE(m.weights_zero);

  // Key 9: positions shift, heights stay.
  const double xmark = 1234.56789;
  const float x = set_line_from_marker(ps, xmark, fpump);
  EXPECT_EQ(x, static_cast<float>(xmark));
  EXPECT_EQ(ps.prev.pos, b.FLINE);
  EXPECT_EQ(ps.last.pos, x);
  EXPECT_EQ(ps.prev.height, a.HPK);
  EXPECT_EQ(ps.last.height, b.HPK);
  m = mean_of_last_two(ps, false);
  EXPECT_NEAR(m.xbar, (double(b.FLINE) + x) / 2, 1e-3);
}

TEST(PeakHistory, WeightedMeanBeforeAnyMeasurementIsThePlainMean) {
  PeakState ps;
  set_line_from_marker(ps, 29000.0, 8000.0);
  set_line_from_marker(ps, 31000.0, 8000.0);
  const PeakMean m = mean_of_last_two(ps, true);
  EXPECT_TRUE(m.weights_zero);
  EXPECT_FLOAT_EQ(m.xbar, 30000.0f);
  EXPECT_NEAR(m.fbar, 8030.0, 1e-9);
  EXPECT_TRUE(std::isfinite(m.xbar));
}

TEST(PeakCutoff, AnswersOfTheCutoffDialog) {
  using A = CutoffAnswer;
  struct Case {
    const char* line;
    A answer;
    float q;
  };
  const Case cases[] = {
      {"0.3", A::kAccepted, 0.3f},
      {"  .75", A::kAccepted, 0.75f},
      {"1", A::kAskAgain, 0},  // a typed 1 is 1.0, not strictly below 1
      {"5", A::kAskAgain, 0},
      {"3000", A::kAskAgain, 0},
      {"1.0", A::kAskAgain, 0},
      {"1.", A::kAskAgain, 0},
      {"0", A::kAskAgain, 0},
      {"-0.2", A::kAskAgain, 0},
      {"abc", A::kAskAgain, 0},
      {"0.2    ", A::kAccepted, 0.2f},
      // Longer than the field of 7: asked again, never read in part.
      {"0.2    99", A::kAskAgain, 0},
      {"0.123456", A::kAskAgain, 0},
      {"0.30000e-1", A::kAskAgain, 0},
      // Values that show as 0.00 in the dialog's F6.2 field cannot cut a line.
      {"1.D-55", A::kAskAgain, 0},
      {"0.004", A::kAskAgain, 0},
      {"0.005", A::kAskAgain, 0},  // held in single precision: 0.0049999999, shown as 0.00
      {"0.006", A::kAccepted, 0.006f},
      {"0.999", A::kAccepted, 0.999f},
      {"", A::kKeep, 0},
      {"    ", A::kKeep, 0},
  };
  for (const Case& c : cases) {
    float q = 0.5f;
    EXPECT_EQ(read_qcut_answer(c.line, &q), c.answer) << c.line;
    EXPECT_FLOAT_EQ(q, c.answer == A::kAccepted ? c.q : 0.5f) << c.line;
  }
}

TEST(PeakRows, Layouts) {
  PeakResult r;
  r.FLINE = 30123.4f;
  r.FERR = 0.0123f;
  r.HPK = 1234.5f;
  r.FHLO = 30100.0f;
  r.FHHI = 30150.25f;
  // F7.1 "kHz <-" "peak" "-> " F10.4 "   f=" F10.4 "  (Er.fit=" F6.1 ")     Y:" F11.2
  EXPECT_EQ(peak_row1(r, 12000.0),
            "30123.4kHz <-peak->     0.1234   f=12000.1234  (Er.fit=  12.3)     Y:    1234.50");
  EXPECT_EQ(fwhh_row2(r), std::string(64, ' ') + "FWHH:      50.25");
  EXPECT_EQ(marker_row1(29500.0f, 12000.0), "29500.0kHz <-peak->    -0.5000   f=11999.5000");
  EXPECT_EQ(pump_field(12000.0), "pump=12000.0000");
  PeakMean m;
  m.xbar = 30000.0f;
  m.fbar = 12030.0;
  m.split = 0.06;
  EXPECT_EQ(mean_row1(m), "30000.0kHz <-mean->     0.0000   f=12000.0000   splitting 0.0600 MHz");
}

// --- Doublet on a power spectrum computed independently -----------------------------------

// Power spectrum of a record as the FFT engine forms it for n = 4: the record less its last
// value, zero-filled to 16 times its length, weighted by the rising half of the triangular
// window, transformed with exp(+i...), upper half folded onto the lower; plain double DFT,
// evaluated only at points jlo..jhi (zero elsewhere).
std::vector<float> reference_power(const std::vector<double>& rec, int jlo, int jhi, int* nsp) {
  const int nfill = static_cast<int>(rec.size());  // a power of two
  const int total = 16 * nfill;
  const int m = total / 2;
  *nsp = m;
  double energy = 0;
  for (int j = 1; j <= 2 * m; ++j) {
    const double w = 1.0 - std::fabs(double(j - 1 - m) / m);
    energy += w * w;
  }
  std::vector<double> y(nfill);
  for (int j = 0; j < nfill; ++j) y[j] = (rec[j] - rec[nfill - 1]) * (double(j) / m);
  std::vector<float> pwr(m + 1, 0.0f);
  for (int jj = jlo; jj <= jhi; ++jj) {
    std::complex<double> c = 0;
    const double step = 2 * kPi * (jj - 1) / total;
    for (int j = 0; j < nfill; ++j) c += y[j] * std::polar(1.0, step * j);
    pwr[jj] = static_cast<float>(2 * std::norm(c) / (4.0 * m * energy));
  }
  return pwr;
}

TEST(PeakDoublet, MeanOfBothComponentsGivesTheCentre) {
  const int npts = 4096;
  const double xstep = 10e-9;
  const double centre_khz = 31234.56, split_khz = 60.0, tau = 12e-6;
  std::vector<double> rec(npts);
  for (int i = 0; i < npts; ++i) {
    const double t = i * xstep;
    const double v = 20000.0 * std::exp(-t / tau) *
                     (std::cos(2 * kPi * (centre_khz - split_khz / 2) * 1e3 * t) +
                      std::cos(2 * kPi * (centre_khz + split_khz / 2) * 1e3 * t));
    rec[i] = std::trunc(v);  // integer samples, as stored
  }
  const double dfft = 1.0 / (xstep * 16 * npts) / 1000.0;
  const int jc = static_cast<int>(centre_khz / dfft) + 1;
  int nsp = 0;
  const std::vector<float> pwr = reference_power(rec, jc - 200, jc + 200, &nsp);

  auto fs = std::make_unique<FftState>();
  fs->NSP = nsp;
  fs->DFFT = dfft;
  std::copy(pwr.begin(), pwr.end(), fs->PWR.begin());
  auto ds = std::make_unique<DisplaySpectrum>();
  ds->BLANK = -1;
  PPSET(*ds, *fs, 0.0, 50000.0, 1);

  PeakState ps;
  const PeakResult lo = measure_peak(ps, *ds, *fs, centre_khz - split_khz / 2, 8000.0);
  const PeakResult hi = measure_peak(ps, *ds, *fs, centre_khz + split_khz / 2, 8000.0);
  ASSERT_FALSE(lo.edge);
  ASSERT_FALSE(hi.edge);
  EXPECT_NE(lo.ipk, hi.ipk);
  const PeakMean m = mean_of_last_two(ps, false);
  EXPECT_NEAR(m.xbar, centre_khz, 0.5);
  EXPECT_NEAR(m.split * 1000, split_khz, 10.0);
  const PeakMean mw = mean_of_last_two(ps, true);
  EXPECT_NEAR(mw.xbar, centre_khz, 0.5);
}

}  // namespace
}  // namespace torve
