#include "processing/peak.hpp"

#include <algorithm>
#include <cmath>

#include "core/fmt.hpp"

namespace torve {

namespace {

// Crossing of the falling right flank with level lev, between points k - 1 and k (the
// first point at or below lev), as a 1-based fractional index.
float right_crossing(const std::vector<float>& s, int k, float lev) {
  const float den = s[k] - s[k - 1];
  if (den == 0.0f) return static_cast<float>(k);  // flat at the level (peak height 0)
  return static_cast<float>(k - 1) + (lev - s[k - 1]) / den;
}

// Crossing of the left flank with lev, between points m (the first at or below lev) and
// m + 1.
float left_crossing(const std::vector<float>& s, int m, float lev) {
  const float den = s[m + 1] - s[m];
  if (den == 0.0f) return static_cast<float>(m);
  return static_cast<float>(m) + (lev - s[m]) / den;
}

// Frequency (kHz) of a fractional 1-based index.
float index_khz(float u, double DFFT) { return static_cast<float>((u - 1.0f) * DFFT); }

// Absolute frequency plus 30 MHz of an IF position held in single precision.
double absolute_of(float pos, double FPUMP) { return FPUMP + static_cast<double>(pos / 1000.0f); }

}  // namespace

PeakResult PF(PeakState& ps, const std::vector<float>& SPEC, int NSP, double DFFT, double F0,
              float QCUT) {
  PeakResult r;
  const int nsp = std::min(NSP, static_cast<int>(SPEC.size()) - 1);
  const double whole = std::max(nsp - 1, 0) * DFFT;

  // Start point: the point at or below F0; kept inside the spectrum.
  const double start = F0 / DFFT + 1.0;
  int i = 1;
  if (std::isfinite(start) && nsp >= 1)
    i = static_cast<int>(std::clamp(std::trunc(start), 1.0, static_cast<double>(nsp)));
  float h = nsp >= 1 ? SPEC[i] : 0.0f;

  // Climb to the local maximum; strict comparisons, so a plateau keeps the start point.
  for (;;) {
    if (i <= 1 || i >= nsp - 1) {
      r.edge = true;
      r.ipk = i;
      r.HPK = h;
      r.FLINE = static_cast<float>((i - 1) * DFFT);
      r.FERR = static_cast<float>(whole);
      return r;
    }
    if (SPEC[i + 1] > h) {
      ++i;
      h = SPEC[i];
    } else if (SPEC[i - 1] > h) {
      --i;
      h = SPEC[i];
    } else {
      break;
    }
  }
  r.ipk = i;
  r.HPK = h;

  // Cut heights and the crossings of both flanks.
  for (int c = 1; c <= kNCut; ++c) {
    const float lev = h - static_cast<float>(c) * (h * QCUT) / 20.0f;
    ps.LEV[c] = lev;
    bool found = false;
    for (int k = i; k <= nsp; ++k) {
      if (SPEC[k] <= lev) {
        ps.XHI[c] = index_khz(right_crossing(SPEC, k, lev), DFFT);
        found = true;
        break;
      }
    }
    if (!found) ++r.crossings_missing;
    found = false;
    for (int m = i; m >= 2; --m) {
      if (SPEC[m] <= lev) {
        ps.XLO[c] = index_khz(left_crossing(SPEC, m, lev), DFFT);
        found = true;
        break;
      }
    }
    if (!found) ++r.crossings_missing;
  }

  // Bisector and its least-squares line x = x0 + a + b (y - h), extrapolated to y = h.
  for (int c = 1; c <= kNCut; ++c) ps.XMID[c] = (ps.XLO[c] + ps.XHI[c]) * 0.5f;
  const double x0 = ps.XMID[1];
  double sx = 0, sy = 0, sxy = 0, sxx = 0, syy = 0;
  for (int c = 1; c <= kNCut; ++c) {
    const double dx = static_cast<double>(ps.XMID[c]) - x0;
    const double dy = static_cast<double>(ps.LEV[c]) - static_cast<double>(h);
    sx += dx;
    sy += dy;
    sxy += dx * dy;
    sxx += dx * dx;
    syy += dy * dy;
  }
  const double n = kNCut;
  const double lyy = syy - sy * sy / n;
  const double lxy = sxy - sx * sy / n;
  if (lyy == 0.0) {
    // No spread of heights (peak height 0): no slope can be fitted.
    r.flat = true;
    r.slope = 0.0;
    r.FLINE = static_cast<float>(x0 + sx / n);
    r.F40 = r.FLINE;
    r.FERR = static_cast<float>(whole);
  } else {
    const double b = lxy / lyy;
    const double a = (sx - b * sy) / n;
    r.slope = b;
    r.FLINE = static_cast<float>(x0 + a);
    r.F40 = static_cast<float>(x0 + a - static_cast<double>(0.6f * h) * b);
    // Residual variance of the slope; never below 0 (rounding on a straight bisector).
    float sb2 = static_cast<float>(((sxx - sx * sx / n) / lyy - b * b) / (n - 2.0));
    sb2 = std::max(sb2, 0.0f);
    r.FERR = static_cast<float>(std::sqrt(syy * static_cast<double>(sb2) / n));
    // A bisector with no slope at all stands upright: its position at the top is the
    // line frequency and the fit claims no error.
    if (b == 0.0) r.FERR = 0.0f;
  }

  // Half-height positions.
  const float h2 = 0.5f * h;
  r.FHHI = static_cast<float>((nsp - 1) * DFFT);
  for (int k = i; k <= nsp; ++k) {
    if (SPEC[k] <= h2) {
      r.FHHI = index_khz(right_crossing(SPEC, k, h2), DFFT);
      break;
    }
  }
  r.FHLO = static_cast<float>(DFFT);
  for (int m = i; m >= 2; --m) {
    if (SPEC[m] <= h2) {
      r.FHLO = index_khz(left_crossing(SPEC, m, h2), DFFT);
      break;
    }
  }

  r.LEV = ps.LEV;
  r.XLO = ps.XLO;
  r.XHI = ps.XHI;
  r.XMID = ps.XMID;
  return r;
}

PeakResult measure_peak(PeakState& ps, const DisplaySpectrum& ds, const FftState& fs, double XMARK,
                        double FPUMP) {
  ps.prev = ps.last;
  PeakResult r = PF(ps, ds.SPEC, fs.NSP, fs.DFFT, XMARK, ps.QCUT);
  ps.last.height = r.HPK;
  ps.last.pos = r.FLINE;
  ps.last.fabs = absolute_of(r.FLINE, FPUMP);
  ps.last.unusable = r.edge || r.flat;
  ps.lines = std::min(ps.lines + 1, 2);
  return r;
}

float set_line_from_marker(PeakState& ps, double XMARK, double FPUMP) {
  ps.prev.pos = ps.last.pos;
  ps.prev.fabs = ps.last.fabs;
  ps.prev.unusable = ps.last.unusable;
  const float pos = static_cast<float>(XMARK);
  ps.last.pos = pos;
  ps.last.fabs = absolute_of(pos, FPUMP);
  ps.last.unusable = false;
  ps.lines = std::min(ps.lines + 1, 2);
  return pos;
}

PeakMean mean_of_last_two(const PeakState& ps, bool weighted) {
  PeakMean m;
  m.weighted = weighted;
  m.uses_unusable = ps.prev.unusable || ps.last.unusable;
  m.split = std::fabs(ps.prev.pos - ps.last.pos) / 1000.0;
  float wp = 1.0f, wl = 1.0f;
  if (weighted) {
    wp = ps.prev.height > 0.0f ? std::sqrt(ps.prev.height) : 0.0f;
    wl = ps.last.height > 0.0f ? std::sqrt(ps.last.height) : 0.0f;
    if (wp + wl == 0.0f) {
      m.weights_zero = true;
      wp = wl = 1.0f;
    }
  }
  if (!weighted || m.weights_zero) {
    m.xbar = static_cast<float>((ps.prev.pos + ps.last.pos) / 2.0);
    m.fbar = (ps.prev.fabs + ps.last.fabs) / 2.0;
  } else {
    const double ws = static_cast<double>(wp + wl);
    m.xbar = static_cast<float>((ps.prev.pos * wp + ps.last.pos * wl) / ws);
    m.fbar = (ps.prev.fabs * wp + ps.last.fabs * wl) / ws;
  }
  return m;
}

CutoffAnswer read_qcut_answer(std::string_view line, float* q) {
  if (line.find_first_not_of(' ') == std::string_view::npos) return CutoffAnswer::kKeep;
  std::vector<double> v;
  if (!fmt::read_real_fields(line, 7, 1, &v)) return CutoffAnswer::kAskAgain;
  if (!(v[0] > 0.0 && v[0] < 1.0)) return CutoffAnswer::kAskAgain;
  const float value = static_cast<float>(v[0]);
  // The cutoff must show as a number in the dialog's field: one that shows as 0.00 puts
  // the twenty cut heights so close together that no line can be measured.
  if (fmt::F(value, kQcutShown.first, kQcutShown.second).find_first_of("123456789") ==
      std::string::npos) {
    return CutoffAnswer::kAskAgain;
  }
  *q = value;
  return CutoffAnswer::kAccepted;
}

PeakConstruction peak_construction(const PeakResult& r, double dx, double dy, double YTOP) {
  PeakConstruction c;
  if (r.edge) return c;
  c.drawn = true;
  c.hx = dx;
  c.hy = dy;
  for (int k = 1; k <= kNCut; ++k) {
    const double lev = r.LEV[k];
    if (lev + dy < YTOP && lev - dy < YTOP) {
      c.ex[c.n_ellipses] = r.XMID[k];
      c.ey[c.n_ellipses] = lev;
      ++c.n_ellipses;
    }
  }
  const double hpk = r.HPK, fline = r.FLINE;
  const double h40 = 0.4f * r.HPK, h50 = 0.5f * r.HPK;
  if (h40 < YTOP) {
    c.has_fit = true;
    c.fit = {fline, hpk, r.F40, h40};
  }
  if (hpk < YTOP) {
    c.has_top = true;
    c.vertical = {fline, hpk, fline, 0.0};
    c.top_bar = {fline - 5 * dx, hpk, fline + 5 * dx, hpk};
  }
  c.zero_bar = {fline - 5 * dx, 0.0, fline + 5 * dx, 0.0};
  if (h50 < YTOP) {
    c.has_half = true;
    c.half = {r.FHLO, h50, r.FHHI, h50};
  }
  return c;
}

LineFrequencies line_frequencies(float pos, double FPUMP) {
  return {pos / 1000.0f - 30.0f, absolute_of(pos, FPUMP) - 30.0};
}

std::string peak_row1(const PeakResult& r, double FPUMP) {
  const LineFrequencies lf = line_frequencies(r.FLINE, FPUMP);
  return fmt::F(r.FLINE, 7, 1) + "kHz <-" + "peak" + "-> " + fmt::F(lf.off, 10, 4) +
         "   f=" + fmt::F(lf.f, 10, 4) + "  (Er.fit=" + fmt::F(r.FERR * 1000.0f, 6, 1) +
         ")     Y:" + fmt::F(r.HPK, 11, 2);
}

std::string fwhh_row2(const PeakResult& r) {
  return fmt::X(64) + "FWHH:" + fmt::F(r.FHHI - r.FHLO, 11, 2);
}

std::string marker_row1(float pos, double FPUMP) {
  const LineFrequencies lf = line_frequencies(pos, FPUMP);
  return fmt::F(pos, 7, 1) + "kHz <-" + "peak" + "-> " + fmt::F(lf.off, 10, 4) +
         "   f=" + fmt::F(lf.f, 10, 4);
}

std::string pump_field(double FPUMP) { return "pump=" + fmt::F(FPUMP, 10, 4); }

std::string mean_row1(const PeakMean& m) {
  const float off = m.xbar / 1000.0f - 30.0f;
  return fmt::F(m.xbar, 7, 1) + "kHz <-" + "mean" + "-> " + fmt::F(off, 10, 4) +
         "   f=" + fmt::F(m.fbar - 30.0, 10, 4) + "   splitting" + fmt::F(m.split, 7, 4) + " MHz";
}

}  // namespace torve
