// The line catalogue against the FFT screen: every catalogued line has the numbers that
// key O (and key = for a doublet) gives on the spectrum the FFT screen shows on entry, also
// with a decay weighting, a record's own cutoffs and blanking; a line opened from the
// catalogue stands centred in the FFT window with the marker on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "core/fmt.hpp"
#include "display/backends.hpp"
#include "display/display.hpp"
#include "display/png_writer.hpp"
#include "output/catalogue_file.hpp"
#include "processing/line_search.hpp"
#include "processing/peak.hpp"
#include "screens/catalogue_screen.hpp"
#include "screens/fft_screen.hpp"
#include "screens/open_spectrum.hpp"
#include "support/campaign.hpp"
#include "support/recording_console.hpp"
#include "support/spectra.hpp"
#include "support/survey.hpp"
#include "support/text_files.hpp"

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

// A catalogue longer than the screen: the page keys move the highlight a page of 20 rows,
// and the list scrolls so that the highlighted line is always shown.
TEST(Catalogue, LongListScrolls) {
  testing::TempDir dir;
  auto ps = std::make_unique<ProgramState>();
  ps->store.NSPEC = 1;
  ps->store.FILNAM[1] = "only.spk";
  LineCatalogue& cat = ps->catalogue.last;
  for (int i = 0; i < 45; ++i) {
    LineSighting b;
    b.position = 1;
    b.freq = 20000.0 + i;
    b.split = std::nan("");
    cat.lines.push_back({b, 1});
  }
  Headless h("<PGDN><snap p1><PGDN><snap p2><END><snap e><PGUP><snap u><HOME><snap h><ESC>",
             dir.path());
  catalogue_screen(*ps, *h.d);
  struct Want {
    const char* snap;
    int first, highlighted;  // line numbers in the first list row and the highlighted row
  } wants[] = {{"p1", 2, 21}, {"p2", 22, 41}, {"e", 26, 45}, {"u", 25, 25}, {"h", 1, 1}};
  for (const Want& w : wants) {
    SCOPED_TRACE(w.snap);
    const auto rows = testing::lines_of(testing::slurp(dir.path() + "/" + w.snap + ".txt"));
    ASSERT_EQ(rows.size(), 30u);
    EXPECT_EQ(rows[7].substr(0, 5), fmt::I(w.first, 5));
    EXPECT_EQ(rows[26].substr(0, 5), fmt::I(std::min(w.first + 19, 45), 5));
    EXPECT_EQ(rows[7].substr(5, 12), fmt::F(20000.0 + w.first - 1, 12, 4));
    // The highlighted row, and only it, has the blue background (a cell at its left end).
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;
    std::string err;
    ASSERT_TRUE(read_png_rgb(dir.path() + "/" + w.snap + ".png", &width, &height, &rgb, &err))
        << err;
    for (int row = 8; row <= 27; ++row) {
      const int y = (row - 1) * height / 30 + height / 60;
      const bool blue = rgb[static_cast<size_t>(y) * width + 2] == 0x0000AA;
      EXPECT_EQ(blue, row - 8 + w.first == w.highlighted) << "row " << row;
    }
  }
  EXPECT_EQ(ps->catalogue.row, 0);
}

}  // namespace
}  // namespace torve

namespace torve {
namespace {

// The catalogue measured on several threads is the one measured on one: the same text of
// the file (every number of every line), the same counts, and the store and engine left as
// one thread leaves them; the running count is the same, record by record.
TEST(CatalogueThreads, SameCatalogueAndStateAsOneThread) {
  testing::TempDir dir;
  testing::run_description(dir.path(), campaign().description(9));
  struct Run {
    std::unique_ptr<ProgramState> ps;
    LineCatalogue cat;
    testing::RecordingConsole con;
  } one, many;
  for (Run* r : {&one, &many}) {
    r->ps = testing::read_state(dir.path());
    SpectrumStore& st = r->ps->store;
    r->ps->NTAU = -900;
    r->ps->spec.BLANK = 1;
    for (int k = 1; k <= st.NSPEC; k += 2) st.NSKIPB[k] = 60;
    r->ps->synth.threads = r == &one ? 1 : 3;
    LineSearchSettings settings = line_search_settings(*r->ps);
    settings.progress_row = 5;
    r->cat = find_lines(st, r->ps->fft, r->ps->spec, settings, r->con);
  }
  ASSERT_EQ(one.cat.lines.size(), campaign().lines.size());
  EXPECT_EQ(catalogue_text(many.cat, many.ps->store, dir.path()),
            catalogue_text(one.cat, one.ps->store, dir.path()));
  EXPECT_EQ(many.cat.peaks, one.cat.peaks);
  EXPECT_EQ(many.cat.records, one.cat.records);
  EXPECT_EQ(many.con.coloured, one.con.coloured);
  const SpectrumStore& a = one.ps->store;
  const SpectrumStore& b = many.ps->store;
  EXPECT_EQ(b.NPTS, a.NPTS);
  EXPECT_EQ(b.NSKB, a.NSKB);
  EXPECT_EQ(b.NSKE, a.NSKE);
  EXPECT_EQ(b.cutoffs_slot, a.cutoffs_slot);
  EXPECT_EQ(b.IWORK_changes, a.IWORK_changes);
  const int last = a.NPTSK[a.INDX[a.NSPEC]];
  EXPECT_TRUE(std::equal(a.IWORK.begin() + 1, a.IWORK.begin() + 1 + last, b.IWORK.begin() + 1));
  const FftState& fa = one.ps->fft;
  const FftState& fb = many.ps->fft;
  EXPECT_EQ(fb.NFCALL, fa.NFCALL);
  EXPECT_EQ(fb.NSP, fa.NSP);
  EXPECT_TRUE(std::equal(fa.PWR.begin() + 1, fa.PWR.begin() + 1 + fa.NSP, fb.PWR.begin() + 1));
  EXPECT_TRUE(std::equal(one.ps->spec.SPEC.begin() + 1, one.ps->spec.SPEC.begin() + 1 + fa.NSP,
                         many.ps->spec.SPEC.begin() + 1));
}

}  // namespace
}  // namespace torve
