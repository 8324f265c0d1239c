// The line catalogue against the FFT screen: every catalogued line has the numbers that
// key O (and key = for a doublet) gives on the spectrum the FFT screen shows on entry, also
// with a decay weighting, a record's own cutoffs and blanking; a line opened from the
// catalogue stands centred in the FFT window with the marker on it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "core/fmt.hpp"
#include "display/backends.hpp"
#include "display/display.hpp"
#include "processing/line_search.hpp"
#include "processing/peak.hpp"
#include "screens/catalogue_screen.hpp"
#include "screens/fft_screen.hpp"
#include "screens/open_spectrum.hpp"
#include "support/campaign.hpp"
#include "support/spectra.hpp"
#include "support/survey.hpp"

namespace torve {
namespace {

constexpr double kRatio = 1.2e-5;

testing::Survey campaign() {
  testing::Survey s;
  s.records = 12;
  s.lines = {{20001.3, 80 * s.noise, 0, 14},
             {20002.4, 80 * s.noise, kRatio * 20002.4e3, 20},
             {20003.6, 20 * s.noise, 0, 10},
             {20004.5, 40 * s.noise, kRatio * 20004.5e3, 10}};
  return s;
}

struct Headless {
  std::unique_ptr<Backend> backend;
  std::unique_ptr<Display> d;
  explicit Headless(const std::string& keys, const std::string& snaps) {
    std::string err;
    backend = make_headless_backend(keys, snaps, &err);
    EXPECT_TRUE(backend) << err;
    d = std::make_unique<Display>(*backend, WindowConfig{});
  }
};

TEST(Catalogue, SameNumbersAsKeyOOnTheFftScreen) {
  testing::TempDir dir;
  testing::run_description(dir.path(), campaign().description(9));
  auto ps = testing::read_state(dir.path());
  SpectrumStore& st = ps->store;
  ps->NTAU = -900;
  ps->spec.BLANK = 1;
  for (int k = 1; k <= st.NSPEC; k += 2) st.NSKIPB[k] = 60;  // cutoffs of their own
  ps->catalogue.doppler_ratio = kRatio;
  NullConsole con;
  const LineCatalogue cat = find_lines(st, ps->fft, ps->spec, line_search_settings(*ps), con);
  ASSERT_EQ(cat.lines.size(), campaign().lines.size());

  Headless h("", dir.path());
  for (const CatalogueLine& line : cat.lines) {
    const LineSighting& b = line.best;
    SCOPED_TRACE(b.freq);
    const int p = b.position, k = st.INDX[p];
    st.XSTEP = st.XSTEPK[k];
    st.YSTEP = st.YSTEPK[k];
    FftScreen screen(*ps, *h.d, p, k);
    screen.enter();
    EXPECT_EQ(st.NSKB, st.NSKIPB[k]);
    // Key O with the marker on each component, and key = for the pair.
    auto marker_at = [&](double f) { return (f - st.FPUMP[p] + 30.0) * 1000.0; };
    PeakState keys;
    const PeakResult r1 = measure_peak(keys, ps->spec, ps->fft, marker_at(b.f1), st.FPUMP[p]);
    if (!b.doublet()) {
      EXPECT_EQ(line_frequencies(r1.FLINE, st.FPUMP[p]).f, b.freq);
      EXPECT_EQ(static_cast<double>(r1.FERR), b.err);
      EXPECT_EQ(static_cast<double>(r1.FHHI - r1.FHLO), b.fwhh);
      EXPECT_EQ(static_cast<double>(r1.HPK), b.height);
      continue;
    }
    const PeakResult r2 = measure_peak(keys, ps->spec, ps->fft, marker_at(b.f2), st.FPUMP[p]);
    const PeakMean m = mean_of_last_two(keys, false);
    EXPECT_EQ(m.fbar - 30.0, b.freq);
    EXPECT_EQ(m.split * 1000.0, b.split);
    EXPECT_EQ(b.err, std::sqrt(static_cast<double>(r1.FERR) * r1.FERR +
                               static_cast<double>(r2.FERR) * r2.FERR) /
                         2.0);
    EXPECT_EQ(b.height, (static_cast<double>(r1.HPK) + r2.HPK) / 2.0);
  }
}

TEST(Catalogue, OpenedCentredOnTheLineWithTheMarkerOnIt) {
  testing::TempDir dir;
  testing::run_description(dir.path(), campaign().description(9));
  auto ps = testing::read_state(dir.path());
  const SpectrumStore& st = ps->store;
  const int p = 5;
  const double f = st.FPUMP[p] + 0.4321;  // 30432.1 kHz on the IF axis
  FftView& v = ps->fftview;
  struct Case {
    const char* what;
    double left, right;  // the window before (0, 0: never opened)
    double want_left, want_right;
  } cases[] = {
      {"first visit: 10 MHz", 0, 0, 25432.1, 35432.1},
      {"width kept", 1000, 4000, 28932.1, 31932.1},
      {"shifted to start at 0", 0, 70000, 0, 50000},
      {"cut at the Nyquist frequency", 0, 49000, 1000, 50000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    v.XLEFT = c.left;
    v.XRIGHT = c.right;
    v.XMARK = c.left == 0 && c.right == 0 ? 0 : (c.left + c.right) / 2;
    Headless h("<ESC>", dir.path());
    open_spectrum_at(*ps, *h.d, p, f);
    // 0.01 kHz: the Nyquist frequency is a single-precision division.
    EXPECT_NEAR(v.XLEFT, c.want_left, 0.01);
    EXPECT_NEAR(v.XRIGHT, c.want_right, 0.01);
    EXPECT_NEAR(v.XMARK, 30432.1, 1e-6);
    EXPECT_EQ(st.ICOLK[p], 11) << "the spectrum shows as visited";
    // The screen's first row names the marker's frequency.
    EXPECT_NE(h.d->grid()[0].find("f=" + fmt::F(f, 10, 4) + " MHz"), std::string::npos)
        << h.d->grid()[0];
  }
}

}  // namespace
}  // namespace torve
