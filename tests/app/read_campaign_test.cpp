/*
 * Checks how a directory of spectra is read into a SpectrumStore. INPSPE lists the candidate
 * files, read_listed reads them and keeps the accepted ones in slots counted from 1, and SORTH
 * reorders those slots by pump frequency; read_campaign runs all three. Each kept slot carries a
 * seven-entry amplitude profile, which expected_profile recomputes on its own from the slot's
 * background-subtracted points. The profile and the BAKSUB store entry point are also checked on
 * hand-built records, including ranges that start past the last point.
 */
#include "app/read_campaign.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "input/inpspe.hpp"
#include "input/sorth.hpp"
#include "processing/baksub.hpp"
#include "support/background_reference.hpp"
#include "support/recording_console.hpp"
#include "support/spectra.hpp"

namespace torve {
namespace {

using testing::RecordingConsole;
using testing::TempDir;

// The seven peak-to-peak amplitudes worked out from a slot's points: the record is
// background-subtracted by the test's own computation, then each range is scanned.
std::array<float, 8> expected_profile(const SpectrumStore& st, int slot) {
  const int n = st.NPTSK[slot];
  const std::vector<int32_t> x(st.IDAT(slot) + 1, st.IDAT(slot) + 1 + n);
  const std::vector<int32_t> r = testing::background_reference(x, 51);
  // Entry 0 stays zero and entries 1 to 7 hold the profile, so the whole array can be compared
  // against AMPSEG[slot].
  std::array<float, 8> a{};
  for (int j = 1; j <= 7; ++j) {
    const int first = std::max(1, 20 * (j - 4));  // from the first used point, NSKB = 0
    // The scan starts from these bounds rather than from a point, so a range with no points gives
    // (-1.4e9 - 1.4e9) times the scale, a negative value. With n = 50, j = 7 starts at 60 and gets
    // exactly that.
    float lo = 1.4e9f, hi = -1.4e9f;
    for (int i = first; i <= n; ++i) {
      // r counts from 0 while i numbers points from 1.
      lo = std::min(lo, static_cast<float>(r[i - 1]));
      hi = std::max(hi, static_cast<float>(r[i - 1]));
    }
    a[j] = (hi - lo) * st.YSTEPK[slot] * 1000.0f;
  }
  return a;
}

const char* kMixedDirectory = R"(
points 512
noise 40 3
drift 3000 8
line 9000.7 2000 40 3
mtime 1000 10
file good1.spk 9000.5
unit uV
file good2.spk 8000.25
foreign notes.txt this is not a spectrum
unit nV
points 49
file short49.spk 9000.0
points 512
file lowpump.spk 499.9
missing 1
file trunc.spk 9000.0
missing 0
points 4100
file long.spk 8500.0
points 512
file gone.spk 8700.0
file run.dat 8600.0
signature "@ SYS 5 @ "
file badsig.spk 8600.0
)";

// Nine names are listed, and run.dat and subdir are not among them. Only good1.spk, good2.spk and
// long.spk are kept; every other listed file is rejected for the condition its description line
// sets up.
TEST(ReadCampaign, MixedDirectory) {
  TempDir dir;
  testing::run_description(dir.path(), kMixedDirectory);
  std::filesystem::create_directory(dir.file("subdir"));
  auto st = std::make_unique<SpectrumStore>();
  RecordingConsole con;
  std::string err;
  const int n = INPSPE(*st, con, dir.path(), &err);
  ASSERT_EQ(n, 9) << err;
  // A file that disappears between listing and reading cannot be opened.
  std::filesystem::remove(dir.file("gone.spk"));
  // The count passed in is the listing's, and the value returned is the number of spectra kept.
  ASSERT_EQ(read_listed(*st, con, dir.path(), n), 3);

  // Every listed name is echoed, and the file that can no longer be opened gets one error line
  // between colour tags.
  EXPECT_EQ(con.coloured,
            " \n\n    good1.spk       good2.spk       notes.txt       short49.spk "
            "    lowpump.spk     trunc.spk       long.spk        gone.spk    "
            "{b12}{t15} \n ***** Cannot open file: gone.spk                      {b7}{t0} \n"
            "    badsig.spk  ");

  // Index 0 is a placeholder because slots count from 1. long.spk has 4100 points but is kept with
  // 4096, and the store's NPTS becomes that largest kept length.
  const char* names[] = {"", "good1.spk", "good2.spk", "long.spk"};
  const int npts[] = {0, 512, 512, 4096};
  const int nske[] = {0, 5, 5, 1};
  const float ystep[] = {0, 1e-9f, 1e-6f, 1e-9f};
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(st->FILNAM[k], names[k]);
    EXPECT_EQ(st->INDX[k], k);
    EXPECT_EQ(st->ICOLK[k], 15);
    EXPECT_EQ(st->NPTSK[k], npts[k]);
    EXPECT_EQ(st->NSKIPB[k], 0);
    EXPECT_EQ(st->NSKIPE[k], nske[k]);
    EXPECT_EQ(st->YSTEPK[k], ystep[k]);
    EXPECT_EQ(st->XSTEPK[k], static_cast<float>(10 * 1.0e-9));
    EXPECT_EQ(st->NAVERK[k], 100);
    EXPECT_EQ(st->AMPSEG[k], expected_profile(*st, k));
  }
  EXPECT_EQ(st->NSPEC, 3);
  EXPECT_EQ(st->NPTS, 4096);
  EXPECT_EQ(st->SRCDSC, "Spectra in local directory");

  const auto before = st->AMPSEG;
  SORTH(*st);
  // After SORTH, position p holds original slot INDX[p], and the name, profile and pump move with
  // it.
  const int order[] = {0, 2, 3, 1};  // 8000.25, 8500, 9000.5
  for (int p = 1; p <= 3; ++p) {
    EXPECT_EQ(st->INDX[p], order[p]);
    EXPECT_EQ(st->FILNAM[p], names[order[p]]);
    EXPECT_EQ(st->AMPSEG[p], before[order[p]]);
  }
  EXPECT_EQ(st->FPUMP[1], 8000.25);
  EXPECT_EQ(st->FPUMP[2], 8500.0);
  EXPECT_EQ(st->FPUMP[3], 9000.5);
}

TEST(ReadCampaign, WholeDirectoryIsOrderedByPump) {
  TempDir dir;
  testing::run_description(dir.path(), R"(
points 300
noise 20 11
line 12000.3 800 30 4
mtime 5000 60
file c 12000.5
file a 12000.0
file b 12000.25
file d 12000.25
foreign readme.txt hello
)");
  auto st = std::make_unique<SpectrumStore>();
  RecordingConsole con;
  std::string err;
  ASSERT_EQ(read_campaign(*st, con, dir.path(), &err), 4) << err;
  // Slots: c, a, b, d (listing order). Worked through the heap sort by hand, the equal
  // pair b, d comes out as b, d here.
  const std::vector<std::string> want = {"a", "b", "d", "c"};
  const std::vector<int> slots = {2, 3, 4, 1};
  for (int p = 1; p <= 4; ++p) {
    EXPECT_EQ(st->FILNAM[p], want[p - 1]);
    EXPECT_EQ(st->INDX[p], slots[p - 1]);
    EXPECT_EQ(st->AMPSEG[p], expected_profile(*st, slots[p - 1]));
  }
}

TEST(ReadCampaign, FiftyPointProfile) {
  TempDir dir;
  std::vector<int32_t> pts(50);
  for (int i = 0; i < 50; ++i) pts[i] = (i % 7) * 1000 - 3000 + 37 * i * (i % 3);
  mkspec::Settings s;
  s.marker = "FTMW1.";  // 1 microvolt per unit
  testing::write_spectrum(dir.path(), "fifty", 8123.0, pts, s);
  auto st = std::make_unique<SpectrumStore>();
  RecordingConsole con;
  std::string err;
  ASSERT_EQ(read_campaign(*st, con, dir.path(), &err), 1) << err;
  EXPECT_EQ(st->INDX[1], 1);

  const std::vector<int32_t> r = testing::background_reference(pts, 51);
  // range takes 1-based point numbers, hence first - 1 into the 0-based vector.
  auto range = [&](int first, int last) {
    const auto [lo, hi] = std::minmax_element(r.begin() + first - 1, r.begin() + last);
    return (static_cast<float>(*hi) - static_cast<float>(*lo)) * 1.0e-6f * 1000.0f;
  };
  // With 50 points the ranges start at 1 for j up to 4, at 20 for j = 5 and at 40 for j = 6. For j
  // = 7 the start is 60, past the end, so it takes the negative empty-range value.
  for (int j = 1; j <= 4; ++j) EXPECT_EQ(st->AMPSEG[1][j], range(1, 50)) << j;
  EXPECT_EQ(st->AMPSEG[1][5], range(20, 50));
  EXPECT_EQ(st->AMPSEG[1][6], range(40, 50));
  EXPECT_EQ(st->AMPSEG[1][7], (-1.4e9f - 1.4e9f) * 1.0e-6f * 1000.0f);
  EXPECT_LT(st->AMPSEG[1][7], 0.0f);
}

// The ranges start at NSKB + 20 * (j - 4): with cutoffs the starts move with NSKB, and a
// start past the last point leaves the empty-range value.
TEST(ReadCampaign, ProfileRangesFollowTheBeginningCutoff) {
  struct Case {
    int nskb;
    int npts;
  };
  // For {11, 70}, j = 7 starts at 11 - 80 + 140 = 71, past 70, so it gets the empty value. For
  // {10, 70} it starts at 70 and sees one point, giving 0.
  for (const Case c : {Case{0, 60}, Case{10, 70}, Case{11, 70}, Case{3, 200}}) {
    SCOPED_TRACE("NSKB=" + std::to_string(c.nskb) + " NPTS=" + std::to_string(c.npts));
    auto st = std::make_unique<SpectrumStore>();
    st->NSKB = c.nskb;
    st->NPTS = c.npts;
    st->YSTEP = 1.0e-9f;
    // The 4000 added to point 1 changes only those ranges that start at point 1, so a wrong start
    // shows up.
    for (int i = 1; i <= c.npts; ++i) st->IWORK[i] = (i * i * 7919) % 1013 - 500 + (i == 1) * 4000;
    float a[8] = {};
    amplitude_profile(*st, a);
    for (int j = 1; j <= 7; ++j) {
      const int first = std::max(1, c.nskb - 80 + 20 * j);
      if (first > c.npts) {
        EXPECT_EQ(a[j], -2.8e9f * 1.0e-9f * 1000.0f) << j;
        continue;
      }
      // IWORK counts from 1, so begin() + first is point first and begin() + npts + 1 is one past
      // the last point.
      const auto [lo, hi] =
          std::minmax_element(st->IWORK.begin() + first, st->IWORK.begin() + c.npts + 1);
      EXPECT_EQ(a[j], (static_cast<float>(*hi) - static_cast<float>(*lo)) * 1.0e-9f * 1000.0f) << j;
    }
  }
}

TEST(ReadCampaign, NothingAcceptedAndUnlistable) {
  TempDir dir;
  testing::run_description(dir.path(),
                           "foreign a.txt one\nforeign b.txt two\npoints 20\nfile c 9000\n");
  auto st = std::make_unique<SpectrumStore>();
  RecordingConsole con;
  std::string err;
  // None of these files is kept, which returns 0 and not the failure value.
  EXPECT_EQ(read_campaign(*st, con, dir.path(), &err), 0);
  EXPECT_EQ(st->NSPEC, 0);

  TempDir empty;
  EXPECT_EQ(read_campaign(*st, con, empty.path(), &err), 0);

  err.clear();
  // A directory that cannot be listed returns -1 and leaves a message in err, unlike an empty one.
  EXPECT_EQ(read_campaign(*st, con, dir.file("missing"), &err), -1);
  EXPECT_FALSE(err.empty());
}

// The store's own entry point runs the same arithmetic as the array form.
TEST(ReadCampaign, BaksubOnTheStore) {
  auto st = std::make_unique<SpectrumStore>();
  const std::vector<int32_t> x = testing::test_points(700, 300);
  st->NPTS = 700;
  std::copy(x.begin(), x.end(), st->IWORK.begin() + 1);
  std::copy(x.begin(), x.end(), st->IWORK0.begin() + 1);
  st->IWORK[701] = 4242;  // beyond NPTS: untouched
  // Points 1 to 700 must equal the reference computation on x.
  BAKSUB(*st, 51);
  EXPECT_EQ(std::vector<int32_t>(st->IWORK.begin() + 1, st->IWORK.begin() + 701),
            testing::background_reference(x, 51));
  EXPECT_EQ(st->IWORK[701], 4242);
}

}  // namespace
}  // namespace torve
