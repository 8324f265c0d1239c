// The synthesis from the Summary screen's key U, run in-process on generated campaigns:
// the file against a coaddition computed here in double precision, the lines and header,
// overwriting, mode 3 and blanking, the cutoffs, the menu's colours, and the window kept
// live during the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/read_campaign.hpp"
#include "core/fmt.hpp"
#include "display/backends.hpp"
#include "display/display.hpp"
#include "output/synthetic_spectrum.hpp"
#include "screens/summary.hpp"
#include "state/program_state.hpp"
#include "support/power_reference.hpp"
#include "support/recording_console.hpp"
#include "support/spectra.hpp"

namespace torve {
namespace {

using testing::TempDir;

// Two Doppler doublets 0.24 MHz wide, components at 9000.68, 9000.92, 9001.78 and
// 9002.02 MHz, seen by six spectra 0.5 MHz apart: every band overlaps its neighbours.
constexpr char kDoublets[] =
    "points 2048\naverages 100\nnoise 10 5\n"
    "line 9000.8 8000 240 12\nline 9001.9 8000 240 12\n"
    "series s#.spk 9000 0.5 6\n";
const double kComponents[] = {9000.68, 9000.92, 9001.78, 9002.02};

struct Run {
  std::unique_ptr<ProgramState> ps = std::make_unique<ProgramState>();
  std::unique_ptr<Backend> backend;
  std::unique_ptr<Display> display;
  int status = -1;
  std::string row(int r) const { return display->grid()[static_cast<size_t>(r - 1)]; }
};

std::unique_ptr<Run> read(const std::string& dir) {
  auto r = std::make_unique<Run>();
  testing::RecordingConsole con;
  std::string err;
  EXPECT_GT(read_campaign(r->ps->store, con, dir, &err), 0) << err;
  return r;
}

void summary(Run& r, const std::string& dir, std::unique_ptr<Backend> backend) {
  r.backend = std::move(backend);
  r.display = std::make_unique<Display>(*r.backend, WindowConfig{});
  try {
    SUMMAR(*r.ps, *r.display, 1, dir);
  } catch (const ProgramEnd& e) {
    r.status = e.status;
  }
}

// Reads `dir`, lets `prepare` change the state, and runs the Summary screen on `keys`.
template <class Prepare>
std::unique_ptr<Run> run(const std::string& dir, const std::string& keys, Prepare prepare) {
  auto r = read(dir);
  prepare(*r->ps);
  std::string err;
  auto backend = make_headless_backend(keys, dir, &err);
  EXPECT_TRUE(backend) << err;
  summary(*r, dir, std::move(backend));
  return r;
}
std::unique_ptr<Run> run(const std::string& dir, const std::string& keys) {
  return run(dir, keys, [](ProgramState&) {});
}

std::vector<std::string> file_lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct Point {
  double f, v;
};

// The data lines of a synthetic spectrum file.
std::vector<Point> points_of(const std::vector<std::string>& lines) {
  std::vector<Point> out;
  for (size_t i = 1; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].size(), 22u) << i;
    out.push_back({std::stod(lines[i].substr(0, 10)), std::stod(lines[i].substr(10))});
  }
  return out;
}

// The power spectrum, n = 4, of the record at position p scaled by 1000/averages (the
// campaigns use 100, an exact factor of 10), in double precision, with its cutoffs.
std::vector<double> scaled_power(const SpectrumStore& st, int p, int nskb, int nske) {
  const int k = st.INDX[p];
  EXPECT_EQ(st.NAVERK[k], 100);
  const int npts = st.NPTSK[k];
  std::vector<int32_t> rec(static_cast<size_t>(npts) + 1);
  for (int i = 1; i <= npts; ++i) rec[i] = 10 * st.IDAT(k)[i];
  return testing::reference_power(rec.data(), npts, nskb, nske, 4);
}

// The noise level of a power spectrum: the mean of its points that are not above twice
// the mean of all of them.
double noise_level(const std::vector<double>& pw) {
  double sum = 0;
  for (size_t j = 1; j < pw.size(); ++j) sum += pw[j];
  const double threshold = 2 * sum / static_cast<double>(pw.size() - 1);
  double kept = 0;
  int count = 0;
  for (size_t j = 1; j < pw.size(); ++j) {
    if (pw[j] <= threshold) {
      kept += pw[j];
      ++count;
    }
  }
  return kept / count;
}

// The synthetic spectrum as it is defined, worked out here in double precision
// throughout: each record's power spectrum (scaled_power, the after-reading cutoffs),
// then power (mode 1), its square root (2), or (3) the square root of its distance from
// the noise level of the first spectrum less 0.707 times the root of that level, never
// below 0, the same level for every spectrum; and for every grid point of each
// spectrum's band the parabola through the three spectrum points around the nearest one,
// evaluated at the grid point, the spectrum points lying at pump - 30 MHz + (j - 1) steps.
std::vector<double> reference_synthesis(const SpectrumStore& st, int mode, double SDF, double SBW) {
  const double SF0 = st.FPUMP[1] - SBW / 2;
  const double span = st.FPUMP[st.NSPEC] + SBW / 2 - SF0;
  const int64_t nsyn = static_cast<int64_t>(span / SDF + 1);
  std::vector<double> syn(static_cast<size_t>(nsyn) + 1, 0.0);
  const double level = noise_level(scaled_power(st, 1, 0, 5));
  for (int p = 1; p <= st.NSPEC; ++p) {
    const int k = st.INDX[p];
    const std::vector<double> pw = scaled_power(st, p, 0, 5);
    const int nsp = static_cast<int>(pw.size()) - 1;
    std::vector<double> spec(pw.size());
    for (size_t j = 1; j < pw.size(); ++j) {
      spec[j] = mode == 1 ? pw[j]
                : mode == 2
                    ? std::sqrt(pw[j])
                    : std::max(0.0, std::sqrt(std::fabs(pw[j] - level)) - 0.707 * std::sqrt(level));
    }
    // The step of the spectrum as the transform defines its axis: 1/XSTEP over the
    // transformed length, formed in single precision.
    const float fstep = (1.0f / st.XSTEPK[k]) / static_cast<float>(2 * nsp);
    const double s = static_cast<double>(fstep) / 1000 * 0.001;  // MHz
    const double fp = st.FPUMP[p];
    const double first = fp - 30;  // frequency of spectrum point 1
    const int64_t klo = static_cast<int64_t>(std::trunc((fp - SF0 - SBW / 2) / SDF));
    const int64_t khi = static_cast<int64_t>(std::trunc((fp - SF0 + SBW / 2) / SDF));
    for (int64_t g = std::max<int64_t>(klo, 1); g <= std::min(khi, nsyn); ++g) {
      const double x = SF0 + static_cast<double>(g - 1) * SDF;
      const long j = std::lround((x - first) / s + 1);
      if (j < 2 || j > nsp - 1) continue;
      const double mid = static_cast<double>(j - 1) * s + first;
      const double t[3] = {mid - s, mid, mid + s};
      const double y[3] = {spec[j - 1], spec[j], spec[j + 1]};
      double v = 0;
      for (int a = 0; a < 3; ++a) {
        double w = y[a];
        for (int b = 0; b < 3; ++b) {
          if (b != a) w *= (x - t[b]) / (t[a] - t[b]);
        }
        v += w;
      }
      syn[static_cast<size_t>(g)] += v;
    }
  }
  return syn;
}

// The file agrees with the reference: NSYN + 1 lines, frequencies of the grid, values
// within 1e-4 of the largest.
void expect_matches(const std::string& path, const std::vector<double>& ref, double SF0,
                    double SDF) {
  const std::vector<std::string> lines = file_lines(path);
  ASSERT_EQ(lines.size(), ref.size()) << "NSYN + 1 lines";
  const std::vector<Point> pts = points_of(lines);
  double top = 0;
  for (double v : ref) top = std::max(top, std::fabs(v));
  ASSERT_GT(top, 0);
  for (size_t k = 1; k < ref.size(); ++k) {
    const Point& q = pts[k - 1];
    ASSERT_NEAR(q.f, SF0 + static_cast<double>(k - 1) * SDF, 1e-4) << "line " << k + 1;
    ASSERT_NEAR(q.v, ref[k], 1e-4 * top) << "line " << k + 1 << " at " << q.f << " MHz";
  }
}

TEST(Synthesis, CoaddedDoubletsAgreeWithAnIndependentComputation) {
  TempDir dir;
  testing::run_description(dir.path(), kDoublets);
  auto r = run(dir.path(), "U9<ENTER><ENTER>");
  ASSERT_EQ(r->status, 3);
  const std::string path = dir.file(kSyntheticSpectrumName);
  const std::vector<std::string> lines = file_lines(path);
  ASSERT_FALSE(lines.empty());
  // The first-opening values: 0.010 MHz, 1.50 MHz, points 1..NPTS - 5 used, no decay, n 4,
  // power.
  EXPECT_EQ(lines[0], "SPECTRUM SYNTHESIS:  df=0.010 BW= 1.50 use[   0,2043] decay=    0 n=4,P ");
  const SpectrumStore& st = r->ps->store;
  const std::vector<double> ref = reference_synthesis(st, 1, 0.01, 1.5);
  EXPECT_EQ(ref.size(), 402u);  // 9000 - 0.75 .. 9002.5 + 0.75 MHz in steps of 0.01
  expect_matches(path, ref, 9000 - 0.75, 0.01);

  // The four strongest peaks of the file are the four generated components.
  const std::vector<Point> pts = points_of(lines);
  std::vector<Point> peaks;
  for (size_t i = 1; i + 1 < pts.size(); ++i) {
    if (pts[i].v > pts[i - 1].v && pts[i].v >= pts[i + 1].v) peaks.push_back(pts[i]);
  }
  std::sort(peaks.begin(), peaks.end(), [](const Point& a, const Point& b) { return a.v > b.v; });
  ASSERT_GE(peaks.size(), 4u);
  std::vector<double> found;
  for (int i = 0; i < 4; ++i) found.push_back(peaks[static_cast<size_t>(i)].f);
  std::sort(found.begin(), found.end());
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(found[static_cast<size_t>(i)], kComponents[i], 0.011);
}

TEST(Synthesis, EveryModeAgreesWithAnIndependentCoaddition) {
  // Pump frequencies that are not whole multiples of the grid spacing, so that the grid
  // points fall anywhere between the spectrum points.
  const char* const kOffGrid =
      "points 2048\naverages 100\nnoise 10 5\n"
      "line 9000.8123 8000 240 12\nline 9001.9377 6000 240 9\n"
      "series s#.spk 9000.0037 0.4996 6\n";
  struct Case {
    const char* keys;  // menu answers before item 9
    int mode;
    const char* label;
  } cases[] = {{"", 1, "P "}, {"4<ENTER>", 2, "A "}, {"4<ENTER>4<ENTER>", 3, "Am"}};
  TempDir dir;
  testing::run_description(dir.path(), kOffGrid);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto r = run(dir.path(), std::string("U1<ENTER>0.0037<ENTER>") + c.keys + "9<ENTER><ENTER>");
    ASSERT_EQ(r->status, 3);
    const std::string path = dir.file(kSyntheticSpectrumName);
    const std::vector<std::string> lines = file_lines(path);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], std::string("SPECTRUM SYNTHESIS:  df=0.004 BW= 1.50 use[   0,2043] "
                                    "decay=    0 n=4,") +
                            c.label);
    const SpectrumStore& st = r->ps->store;
    expect_matches(path, reference_synthesis(st, c.mode, 0.0037, 1.5), st.FPUMP[1] - 0.75, 0.0037);
  }
}

TEST(Synthesis, NoiseCorrectedModeIsTheSameBeforeAndAfterTheFftScreensOwn) {
  TempDir dir;
  testing::run_description(dir.path(), kDoublets);
  const std::string am = "U4<ENTER>4<ENTER>9<ENTER><ENTER>";
  auto first = run(dir.path(), am);
  ASSERT_EQ(first->status, 3);
  const std::string before = slurp(dir.file(kSyntheticSpectrumName));
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(first->ps->spec.PNOISE, 0);  // the FFT screen's level is still to be estimated

  // The FFT screen in its noise-corrected mode, its level raised twice with UP; then the
  // same synthesis in the same run.
  const std::string fft = "OTT<UP><UP><ESC>";
  auto screen = run(dir.path(), fft);
  const double screen_level = screen->ps->spec.PNOISE;
  ASSERT_GT(screen_level, 0);
  auto second = run(dir.path(), fft + am);
  ASSERT_EQ(second->status, 3);
  EXPECT_EQ(slurp(dir.file(kSyntheticSpectrumName)), before);
  // The FFT screen finds its own level again afterwards.
  EXPECT_EQ(second->ps->spec.PNOISE, screen_level);
  EXPECT_EQ(second->ps->spec.ANOFF, screen->ps->spec.ANOFF);
}

TEST(Synthesis, OneSpectrumGivesItsBandAndASecondRunOverwrites) {
  TempDir dir;
  testing::run_description(dir.path(),
                           "points 1024\naverages 100\nnoise 10 5\nline 12000.4 9000 120 8\n"
                           "file one.spk 12000.3\n");
  // Power first, then amplitude over the same file.
  auto r = run(dir.path(), "U9<ENTER><ENTER><snap first>4<ENTER>9<ENTER><ENTER>");
  ASSERT_EQ(r->status, 3);
  const double SDF = 0.01, SBW = 1.5;
  const int64_t nsyn = static_cast<int64_t>(SBW / SDF + 1);
  const std::string path = dir.file(kSyntheticSpectrumName);
  const std::vector<std::string> lines = file_lines(path);
  ASSERT_EQ(static_cast<int64_t>(lines.size()), nsyn + 1);
  EXPECT_EQ(lines[0], "SPECTRUM SYNTHESIS:  df=0.010 BW= 1.50 use[   0,1019] decay=    0 n=4,A ");
  const std::vector<double> ref = reference_synthesis(r->ps->store, 2, SDF, SBW);
  expect_matches(path, ref, 12000.3 - SBW / 2, SDF);
}

// Runs the doublet campaign with the blanking switch as given and `keys` in the menu;
// returns the file.
std::string synthesis_file(int blank, const std::string& keys) {
  TempDir dir;
  testing::run_description(dir.path(), kDoublets);
  auto r = run(dir.path(), "U" + keys + "9<ENTER><ENTER>",
               [&](ProgramState& ps) { ps.spec.BLANK = blank; });
  EXPECT_EQ(r->status, 3);
  return slurp(dir.file(kSyntheticSpectrumName));
}

TEST(Synthesis, ModifiedAmplitudeIgnoresTheBlankingSwitch) {
  const std::string mode3 = "4<ENTER>4<ENTER>";
  const std::string on = synthesis_file(1, mode3), off = synthesis_file(-1, mode3);
  ASSERT_FALSE(on.empty());
  EXPECT_EQ(on.substr(0, 73),
            "SPECTRUM SYNTHESIS:  df=0.010 BW= 1.50 use[   0,2043] decay=    0 n=4,Am\n");
  EXPECT_EQ(on, off);
  // In power mode a band wide enough to reach the spurious-line positions shows the switch.
  const std::string wide = "5<ENTER>30.0<ENTER>";
  EXPECT_NE(synthesis_file(1, wide), synthesis_file(-1, wide));
}

TEST(Synthesis, CutoffsFromElsewhereAndShortRecords) {
  TempDir dir;
  // The highest pump frequency holds a shorter record.
  testing::run_description(dir.path(),
                           "points 2048\nnoise 10 5\nline 9000.6 8000 240 12\n"
                           "series s#.spk 9000 0.5 2\npoints 512\nfile t.spk 9001\n");
  // Cutoffs set on another screen put the menu into manual mode with those points.
  auto r = run(dir.path(), "U", [](ProgramState& ps) {
    ps.store.NSKB = 10;
    ps.store.NSKE = 20;
  });
  EXPECT_EQ(r->row(11).substr(0, 72),
            "      6:  Interf. cutoffs (auto/man =0/1) =       1  -> use:  11 to 2028");

  // Points 1..1000: the short record is used to its end, and the menu keeps 1..1000.
  r = run(dir.path(), "U6<ENTER>1,1000<ENTER>9<ENTER><ENTER>");
  EXPECT_EQ(r->row(11).substr(0, 72),
            "      6:  Interf. cutoffs (auto/man =0/1) =       1  -> use:   1 to 1000");
  const std::vector<std::string> lines = file_lines(dir.file(kSyntheticSpectrumName));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].substr(0, 53), "SPECTRUM SYNTHESIS:  df=0.010 BW= 1.50 use[   0, 512]");
  EXPECT_EQ(r->ps->store.NSKB, 0);
  EXPECT_EQ(r->ps->store.NSKE, 0);
}

// Whether any pixel of text cell (row, col) has palette index c.
bool cell_has(const Display& d, int row, int col, int c) {
  for (int y = d.row_top(row); y <= d.row_bottom(row); ++y) {
    for (int x = d.col_left(col); x <= d.col_right(col); ++x) {
      if (d.canvas().at(x, y) == c) return true;
    }
  }
  return false;
}

TEST(Synthesis, MenuColoursAndReturnToTheSummaryWindow) {
  TempDir dir;
  testing::run_description(dir.path(), kDoublets);
  auto r = run(dir.path(), "U");
  const Display& d = *r->display;
  ASSERT_EQ(r->row(9).substr(50, 2), "P ");
  EXPECT_TRUE(cell_has(d, 9, 51, text_ink(13)));  // the mode label in colour 13
  EXPECT_FALSE(cell_has(d, 9, 51, 0));
  EXPECT_TRUE(cell_has(d, 6, 54, 0));  // the numbers in colour 0
  EXPECT_FALSE(cell_has(d, 6, 54, text_ink(13)));
  EXPECT_TRUE(cell_has(d, 6, 54, 7));  // on background 7

  // The window edges come back as they were when U was pressed (here after a zoom).
  auto z = run(dir.path(), "E");
  auto u = run(dir.path(), "EU<ENTER>");
  EXPECT_EQ(u->ps->summary.FLEFT, z->ps->summary.FLEFT);
  EXPECT_EQ(u->ps->summary.FRIGHT, z->ps->summary.FRIGHT);
  EXPECT_NE(u->ps->summary.FLEFT, r->ps->summary.FLEFT);
}

// A window whose keys come from a list and whose polls are counted; the program can be
// ended from a poll, as closing the real window does.
class PollBackend : public Backend {
 public:
  std::deque<int> keys;
  int polls = 0;
  int close_at = 0;                // the poll that closes the window (0: never)
  std::vector<std::string> shown;  // the text row being written, at each poll
  int next_byte(const Display&) override {
    if (keys.empty()) throw ProgramEnd{3};
    const int k = keys.front();
    keys.pop_front();
    return k;
  }
  void present(const Display&) override {}
  void beep(int, int) override {}
  void poll(const Display& d) override {
    ++polls;
    shown.push_back(d.grid()[static_cast<size_t>(d.text_row() - 1)]);
    if (polls == close_at) throw ProgramEnd{0};
  }
};

TEST(Synthesis, RunningCountShownAtEveryPollAndClosingEndsTheProgram) {
  TempDir dir;
  testing::run_description(dir.path(), kDoublets);
  {
    auto r = read(dir.path());
    auto b = std::make_unique<PollBackend>();
    PollBackend& pb = *b;
    for (char c : std::string("U9\r")) pb.keys.push_back(c);
    summary(*r, dir.path(), std::move(b));
    EXPECT_EQ(r->status, 3);  // waiting on the completion screen
    ASSERT_EQ(pb.polls, 6);
    for (int p = 1; p <= 6; ++p) {
      const std::string want = fmt::I(p, 5);
      const std::string& row = pb.shown[static_cast<size_t>(p - 1)];
      EXPECT_EQ(row.substr(static_cast<size_t>(5 * (p - 1)), 5), want) << row;
    }
    EXPECT_TRUE(std::filesystem::exists(dir.file(kSyntheticSpectrumName)));
    std::filesystem::remove(dir.file(kSyntheticSpectrumName));
  }
  auto r = read(dir.path());
  auto b = std::make_unique<PollBackend>();
  PollBackend& pb = *b;
  for (char c : std::string("U9\r")) pb.keys.push_back(c);
  pb.close_at = 3;
  summary(*r, dir.path(), std::move(b));
  EXPECT_EQ(r->status, 0);
  EXPECT_EQ(pb.polls, 3);
  EXPECT_FALSE(std::filesystem::exists(dir.file(kSyntheticSpectrumName)));
}

}  // namespace
}  // namespace torve
