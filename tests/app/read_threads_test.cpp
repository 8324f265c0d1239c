// Reading a campaign on several threads against reading it on one: the store, the console
// and the working record come out the same; and the amplitude profile's one backward pass
// against the seven scans it replaces, bit for bit.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/read_campaign.hpp"
#include "input/inpspe.hpp"
#include "processing/baksub.hpp"
#include "support/recording_console.hpp"
#include "support/reference_profile.hpp"
#include "support/spectra.hpp"
#include "tools/mkspec_lib.hpp"

namespace torve {
namespace {

using testing::RecordingConsole;
using testing::TempDir;

uint32_t bits_of(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// Records of every kind: lengths 1..4096, values up to the int32 limits (beyond the
// profile's starting bounds of +-1.4e9), constant records, beginning cutoffs that put
// some or all ranges past the last point, and noisy decays after background subtraction.
TEST(AmplitudeProfile, OnePassIsBitForBitTheSevenScans) {
  std::mt19937 gen(99);
  int compared = 0;
  auto check = [&](const std::vector<int32_t>& iw, int npts, int nskb, float ystep) {
    float want[8] = {}, got[8] = {};
    testing::reference_amplitude_profile(iw.data(), npts, nskb, ystep, want);
    amplitude_profile(iw.data(), npts, nskb, ystep, got);
    for (int j = 1; j <= 7; ++j) {
      ASSERT_EQ(bits_of(got[j]), bits_of(want[j]))
          << "npts " << npts << " nskb " << nskb << " j " << j;
    }
    ++compared;
  };
  const int lengths[] = {1, 2, 19, 20, 21, 50, 59, 60, 61, 99, 100, 101, 257, 4095, 4096};
  const int32_t amps[] = {1, 30000, 1400000000, 2147483647};
  for (int npts : lengths) {
    for (int32_t amp : amps) {
      std::uniform_int_distribution<int32_t> u(-amp, amp);
      std::vector<int32_t> iw(static_cast<size_t>(npts) + 1);
      for (int i = 1; i <= npts; ++i) iw[i] = u(gen);
      for (int nskb : {0, 1, 5, 19, 20, 40, 41, npts - 60, npts - 40, npts - 21, npts, npts + 60}) {
        check(iw, npts, nskb, 1.0e-9f);
        check(iw, npts, nskb, 1.0e-6f);
      }
    }
  }
  // Records lying wholly above or below the starting bounds, and a constant one.
  for (int32_t v : {2147483647, 1500000000, -2147483647 - 1, -1500000000, 7}) {
    std::vector<int32_t> iw(201, v);
    iw[100] = v / 2 + 1;
    check(iw, 200, 0, 1.0e-9f);
    std::fill(iw.begin(), iw.end(), v);
    check(iw, 200, 30, 1.0e-6f);
  }
  // Noisy decays as the reading loop measures them.
  mkspec::Settings s;
  s.noise = 60;
  s.drift_amp = 4000;
  s.drift_tau_us = 5;
  for (int i = 0; i < 20; ++i) {
    s.points = 50 + i * 200;
    s.lines = {{9000.3 + 0.02 * i, 3000.0 + 100 * i, 50, 6}};
    mkspec::Noise noise(static_cast<uint64_t>(i + 3));
    const std::vector<int32_t> pts = mkspec::fid_points(s, 9000.0, noise);
    std::vector<int32_t> iw(static_cast<size_t>(s.points) + 1), iw0(iw.size());
    std::copy(pts.begin(), pts.end(), iw.begin() + 1);
    iw0 = iw;
    baksub_arrays(iw.data(), iw0.data(), s.points, 51);
    check(iw, s.points, 0, 1.0e-9f);
  }
  EXPECT_GT(compared, 1400);
}

// A directory of every kind of file: spectra of several lengths (one longer than the store
// keeps), files skipped for each reason, and one that disappears after the listing.
const char* kCampaign = R"(
noise 40 3
drift 3000 8
line 9000.7 2000 40 3
mtime 1000 10
points 512
file good1.spk 9000.5
unit uV
points 300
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
signature "@ SYS 5 @ "
file badsig.spk 8600.0
reset
noise 30 9
line 9001.2 1500 60 5
mtime 2000 10
points 777
series s##.spk 9000.0 0.25 30
points 2048
series t##.spk 8999.0 0.5 9
points 60
file last.spk 9100.0
foreign zz.txt trailing text
)";

struct Read {
  std::unique_ptr<SpectrumStore> st = std::make_unique<SpectrumStore>();
  RecordingConsole con;
  int nspec = 0;
};

TEST(ReadThreads, StoreConsoleAndWorkingRecordAreThoseOfOneThread) {
  TempDir dir;
  testing::run_description(dir.path(), kCampaign);
  Read one, many;
  int n = 0;
  for (Read* r : {&one, &many}) {
    std::string err;
    n = INPSPE(*r->st, r->con, dir.path(), &err);
    ASSERT_EQ(n, 50) << err;
  }
  // A file that disappears between listing and reading cannot be opened.
  std::filesystem::remove(dir.file("gone.spk"));
  one.nspec = read_listed(*one.st, one.con, dir.path(), n, 1);
  many.nspec = read_listed(*many.st, many.con, dir.path(), n, 4);
  ASSERT_EQ(one.nspec, 43);
  EXPECT_EQ(many.nspec, one.nspec);
  EXPECT_EQ(many.con.coloured, one.con.coloured);
  EXPECT_EQ(many.con.reports, one.con.reports);
  const SpectrumStore& a = *one.st;
  const SpectrumStore& b = *many.st;
  // Every slot kept, and the one after them, which holds what the last file skipped left.
  for (int k = 1; k <= one.nspec + 1; ++k) {
    SCOPED_TRACE("slot " + std::to_string(k));
    EXPECT_EQ(b.TBLOCK[k], a.TBLOCK[k]);
    EXPECT_EQ(b.KP[k], a.KP[k]);
    EXPECT_EQ(0, std::memcmp(&b.RP[k], &a.RP[k], sizeof a.RP[k]));
    EXPECT_EQ(b.SPTITL[k], a.SPTITL[k]);
    EXPECT_EQ(b.SAMPLE[k], a.SAMPLE[k]);
    EXPECT_EQ(b.TMDATE[k], a.TMDATE[k]);
    EXPECT_EQ(b.FPUMP[k], a.FPUMP[k]);
    if (k > one.nspec) continue;
    EXPECT_EQ(b.NPTSK[k], a.NPTSK[k]);
    EXPECT_EQ(b.NSKIPB[k], a.NSKIPB[k]);
    EXPECT_EQ(b.NSKIPE[k], a.NSKIPE[k]);
    EXPECT_EQ(b.XSTEPK[k], a.XSTEPK[k]);
    EXPECT_EQ(b.YSTEPK[k], a.YSTEPK[k]);
    EXPECT_EQ(b.NAVERK[k], a.NAVERK[k]);
    EXPECT_EQ(b.DELAYK[k], a.DELAYK[k]);
    EXPECT_EQ(b.IDMIN[k], a.IDMIN[k]);
    EXPECT_EQ(b.IDMAX[k], a.IDMAX[k]);
    EXPECT_EQ(b.INDX[k], a.INDX[k]);
    EXPECT_EQ(b.FILNAM[k], a.FILNAM[k]);
    EXPECT_EQ(b.ICOLK[k], a.ICOLK[k]);
    EXPECT_EQ(0, std::memcmp(b.IDAT(k) + 1, a.IDAT(k) + 1, sizeof(int32_t) * a.NPTSK[k]));
    for (int j = 1; j <= 7; ++j) EXPECT_EQ(bits_of(b.AMPSEG[k][j]), bits_of(a.AMPSEG[k][j])) << j;
  }
  EXPECT_EQ(b.NPTS, a.NPTS);
  EXPECT_EQ(b.NSKB, a.NSKB);
  EXPECT_EQ(b.NSKE, a.NSKE);
  EXPECT_EQ(b.XSTEP, a.XSTEP);
  EXPECT_EQ(b.YSTEP, a.YSTEP);
  EXPECT_EQ(b.NAVER, a.NAVER);
  EXPECT_EQ(b.cutoffs_slot, a.cutoffs_slot);
  EXPECT_EQ(b.IWORK_changes, a.IWORK_changes);
  const int last = a.NPTSK[one.nspec];
  EXPECT_EQ(0, std::memcmp(b.IWORK.data() + 1, a.IWORK.data() + 1, sizeof(int32_t) * last));
  EXPECT_EQ(0, std::memcmp(b.IWORK0.data() + 1, a.IWORK0.data() + 1, sizeof(int32_t) * last));
}

}  // namespace
}  // namespace torve
