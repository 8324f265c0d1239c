// Taking data out of the FFT screen, driven through LOOKSP on key scripts: the ".fft" file
// of a generated record read back after a background subtraction made on the Single
// interferogram screen, and the ".fre" dumps of two spectra, U as displayed and Y scaled
// to each spectrum's own interferogram range, whether or not that screen was visited.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "state/program_state.hpp"
#include "support/background_reference.hpp"
#include "support/campaign.hpp"
#include "support/fft_visit.hpp"
#include "support/fid_reference.hpp"
#include "support/power_reference.hpp"
#include "support/spectra.hpp"
#include "support/text_files.hpp"

namespace torve {
namespace {

using testing::lines_of;
using testing::slurp;
using testing::TempDir;

class DataOut : public ::testing::Test {
 protected:
  void load(const std::string& desc) {
    testing::run_description(dir_.path(), desc);
    ps_ = testing::read_state(dir_.path());
  }

  // The FFT screen for position p on the keys, which must end the visit.
  void look(int p, const std::string& keys) {
    EXPECT_EQ(testing::visit_fft_screen(*ps_, dir_.path(), p, keys).status, 0) << keys;
  }

  std::vector<int32_t> record(int p) const {
    const SpectrumStore& st = ps_->store;
    const int k = st.INDX[p];
    return std::vector<int32_t>(st.IDAT(k) + 1, st.IDAT(k) + 1 + st.NPTSK[k]);
  }

  TempDir dir_;
  std::unique_ptr<ProgramState> ps_;
};

TEST_F(DataOut, FidFileOfABackgroundSubtractedRecord) {
  load(
      "points 1000\nnoise 40 3\nbaseline 800 -30 1.5\nline 9000.6 5000 40 1\n"
      "title cold jet\nsample OCS 1% in Ar\ndate 05.11.2021\ntime 091502\ndelay 3.5\n"
      "rp 6 22.5\naverages 400\nfile g.spk 9000.5\n");
  const std::vector<int32_t> rec = record(1);
  // I, a background subtraction over 51 points, back; TAB, S, the three ENTERs of the
  // dialog; then ENTER leaves the FFT screen.
  look(1, "IB51<ENTER><ENTER><TAB>S<ENTER><ENTER><ENTER><ENTER>");
  const std::vector<int32_t> want = testing::background_reference(rec, 51);
  ASSERT_NE(want, rec);
  const std::string file = slurp(dir_.file("g.spk.fft"));
  EXPECT_EQ(file.size(), 4157u);
  testing::FidExpect e;
  e.sample = "OCS 1% in Ar        ";
  e.npts = 1000;
  e.nskb = 0;
  e.nske = 5;
  e.fpump = 9000.5;
  e.xstep_us = 1e-8f / 1e-6f;
  e.ystep = 1e-9f;
  e.naver = 400;
  // The heading (characters 10-30 of the text block and a colon), cut to 22 characters,
  // then the stamp with the delay and the pressure.
  e.comment =
      std::string("@FTMW2. cold jet     :").substr(0, 22) + testing::comment_stamp(3.5, 22.5);
  e.date = "05.11.2021  09:15:02";
  e.points = want;
  testing::expect_fid_file(file, e);
  // The store's record is untouched, the stamp stays in the store.
  EXPECT_EQ(record(1), rec);
  EXPECT_EQ(ps_->store.SPTITL[1].substr(22, 20), testing::comment_stamp(3.5, 22.5));

  // Saving again asks; "N" then out2 creates out2 beside it.
  look(1, "<TAB>SN<ENTER>out2<ENTER><ENTER><ENTER><ENTER><ENTER>");
  EXPECT_EQ(slurp(dir_.file("g.spk.fft")), file);
  const std::string out2 = slurp(dir_.file("out2"));
  ASSERT_EQ(out2.size(), 4157u);
  // This visit saved the record as read: no background subtraction.
  e.points = rec;
  testing::expect_fid_file(out2, e);
}

// The values of a ".fre" file: frequency and value of every data line.
struct FreLine {
  double mhz, v;
};
std::vector<FreLine> data_lines(const std::string& text) {
  std::vector<FreLine> out;
  for (const std::string& l : lines_of(text)) {
    if (l.empty() || l[0] == '!') continue;
    out.push_back({std::stod(l.substr(0, 11)), std::stod(l.substr(11))});
  }
  return out;
}

TEST_F(DataOut, SpectrumDumpsUseTheRangeOfTheSpectrumOnDisplay) {
  // Two spectra with very different interferogram ranges.
  load(
      "points 2048\nnoise 20 9\nline 9000.2 4000 0 2\nfile a.spk 9000\n"
      "noise 5 4\nline 9100.3 90000 0 2\nfile b.spk 9100\n");
  // Spectrum 1 measured on the interferogram screen, then dumped; spectrum 2 dumped
  // without a visit to that screen (its range must not be spectrum 1's).
  for (int p : {1, 2}) {
    SCOPED_TRACE(p);
    const std::string name = p == 1 ? "a.spk.fre" : "b.spk.fre";
    look(p, std::string(p == 1 ? "I<ENTER>" : "") + "U<ENTER><ENTER>");
    const std::vector<FreLine> u = data_lines(slurp(dir_.file(name)));
    look(p, std::string(p == 1 ? "I<ENTER>" : "") + "Y<ENTER><ENTER>");
    const std::vector<FreLine> y = data_lines(slurp(dir_.file(name)));

    const SpectrumStore& st = ps_->store;
    const FftState& fs = ps_->fft;
    const std::vector<float>& SPEC = ps_->spec.SPEC;
    const FftView& v = ps_->fftview;
    // The window's points, on the absolute scale.
    std::vector<int> in;
    for (int i = 1; i <= fs.NSP; ++i) {
      const double x = (i - 1) * fs.DFFT;
      if (x >= v.XLEFT && x <= v.XRIGHT) in.push_back(i);
    }
    ASSERT_EQ(u.size(), in.size());
    ASSERT_EQ(y.size(), in.size());
    // The range of points 1..NPTS-5 of the record, in millivolts; the highest point of the
    // whole spectrum.
    const std::vector<int32_t> rec = record(p);
    const auto [lo, hi] = std::minmax_element(rec.begin(), rec.end() - 5);
    const double mv = static_cast<double>(st.YSTEPK[st.INDX[p]]) * 1000 * (*hi - *lo);
    const double m = *std::max_element(SPEC.begin() + 1, SPEC.begin() + 1 + fs.NSP);
    ASSERT_GT(m, 0);
    double top = 0;
    for (size_t j = 0; j < in.size(); ++j) {
      const size_t i = static_cast<size_t>(in[j]);
      const double mhz = (in[j] - 1) * fs.DFFT / 1000 + st.FPUMP[static_cast<size_t>(p)] - 30;
      EXPECT_NEAR(u[j].mhz, mhz, 0.0000501);  // F11.4: half a unit of the last digit
      EXPECT_NEAR(u[j].v, SPEC[i], SPEC[i] * 5e-5);
      EXPECT_NEAR(y[j].v, mv * SPEC[i] / m, mv * SPEC[i] / m * 5e-5 + 1e-30);
      top = std::max(top, y[j].v);
    }
    // The line lies in the window: its top is the interferogram's range.
    EXPECT_NEAR(top, mv, mv * 5e-5);
  }
}

// The spectrum written by U always comes from the record as the Single interferogram
// screen left it, whatever the order of the keys there.
TEST_F(DataOut, SpectrumDumpFollowsTheWorkingRecord) {
  const char* const kDesc =
      "points 1024\nnoise 30 7\nline 9000.4 20000 0 3\nline 9000.9 9000 0 6\nfile g.spk 9000\n";
  load(kDesc);
  // A fresh run for every key order: n.tau lasts for the run.
  auto dump = [&](const std::string& keys) {
    ps_ = testing::read_state(dir_.path());
    look(1, keys + "U<ENTER><ENTER>");
    return slurp(dir_.file("g.spk.fre"));
  };
  const std::string plain = dump("");
  const std::string cursor_then_n = dump("ISsN-500<ENTER><ENTER>");
  const std::string n_then_cursor = dump("IN-500<ENTER>Ss<ENTER>");
  ASSERT_FALSE(plain.empty());
  EXPECT_EQ(cursor_then_n, n_then_cursor);
  // Both are of the weighted record with the moved cutoff, not of the record as read.
  auto changed_points = [](const std::string& x, const std::string& y) {
    const std::vector<FreLine> p = data_lines(x), q = data_lines(y);
    int n = 0;
    for (size_t i = 0; i < std::min(p.size(), q.size()); ++i) n += p[i].v != q[i].v;
    return n;
  };
  EXPECT_GT(changed_points(cursor_then_n, plain), 100);

  // N alone gives the weighted spectrum: the same points as a spectrum weighted as it
  // is opened (n.tau set on an earlier visit), and not those of the record as read.
  const std::string n_alone = dump("IN-500<ENTER><ENTER>");
  look(1, "U<ENTER><ENTER>");  // same run: n.tau = -500 weights the record on entry
  const std::string on_entry = slurp(dir_.file("g.spk.fre"));
  const std::vector<FreLine> a = data_lines(n_alone), b = data_lines(on_entry),
                             c = data_lines(plain);
  ASSERT_EQ(a.size(), b.size());
  ASSERT_EQ(a.size(), c.size());
  int differ = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].mhz, b[i].mhz);
    EXPECT_EQ(a[i].v, b[i].v) << a[i].mhz;
    differ += a[i].v != c[i].v;
  }
  EXPECT_GT(differ, static_cast<int>(a.size()) / 2);

  // And that spectrum is the power of the weighted points, computed here.
  std::vector<int32_t> w = record(1);
  for (size_t i = 0; i < w.size(); ++i) {
    w[i] = static_cast<int32_t>(std::trunc(w[i] * std::exp(static_cast<double>(i + 1) / -500)));
  }
  std::vector<int32_t> one_based(w.size() + 1);
  std::copy(w.begin(), w.end(), one_based.begin() + 1);
  const std::vector<double> pw =
      testing::reference_power(one_based.data(), static_cast<int>(w.size()), 0, 5, 4);
  const double dfft = ps_->fft.DFFT;
  for (const FreLine& l : a) {
    const long j = std::lround((l.mhz - (9000 - 30)) * 1000 / dfft) + 1;
    ASSERT_GT(j, 1);
    ASSERT_LT(j, static_cast<long>(pw.size()));
    EXPECT_NEAR(l.v, pw[static_cast<size_t>(j)], 1e-4 * pw[static_cast<size_t>(j)] + 1e-3) << l.mhz;
  }
}

}  // namespace
}  // namespace torve
