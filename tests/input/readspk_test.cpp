/*
 * Tests of READSPK, which reads one spectrum file into a numbered slot of the SpectrumStore and
 * returns kReadOk, kReadChopped, kReadRejected or kReadNoOpen. Files come from write_spectrum with
 * mkspec::Settings, or are built byte by byte as a 256-byte text block, 32 16-bit KP values, 24
 * doubles of RP and then 32-bit points. The tests check which files are accepted and the fields
 * stored from an accepted one. They also check what reaches the console text and its reports when
 * a file is skipped or cannot be opened.
 */
#include "input/readspk.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "support/recording_console.hpp"
#include "support/spectra.hpp"

namespace torve {
namespace {

using testing::RecordingConsole;
using testing::TempDir;

// One file shape per row; held and nske are checked only for files that READSPK accepts or chops.
struct AcceptCase {
  const char* what;
  int npts;      // KP(5) and points generated
  int missing;   // points left out of the file
  int trailing;  // bytes after the last point
  double pump;
  const char* signature;
  int status;  // expected READSPK result
  int held;    // expected NPTS afterwards (accepted files)
  int nske;    // expected NSKE (accepted files)
};

// A file needs at least 50 points, a finite pump frequency from 500 to 41000 inclusive, and the
// exact signature with its leading blank in upper case. Bytes after the points do no harm, but a
// missing point rejects the file. Above MAXPTS (4096) points the record is chopped and NSKE drops
// from 5 by the excess, never below 1: 4097 gives 4, 4099 gives 2, and 4100 and 6000 give 1. A
// chopped file that lacks a point is still rejected, so the size is checked against the full
// count.
const AcceptCase kAcceptCases[] = {
    {"50 points", 50, 0, 0, 8000.0, " @ SYS 5 @", kReadOk, 50, 5},
    {"49 points", 49, 0, 0, 8000.0, " @ SYS 5 @", kReadRejected, 0, 0},
    {"pump 500.0", 100, 0, 0, 500.0, " @ SYS 5 @", kReadOk, 100, 5},
    {"pump 41000.0", 100, 0, 0, 41000.0, " @ SYS 5 @", kReadOk, 100, 5},
    {"pump 499.9", 100, 0, 0, 499.9, " @ SYS 5 @", kReadRejected, 0, 0},
    {"pump 41000.1", 100, 0, 0, 41000.1, " @ SYS 5 @", kReadRejected, 0, 0},
    {"pump NaN", 100, 0, 0, std::numeric_limits<double>::quiet_NaN(), " @ SYS 5 @", kReadRejected,
     0, 0},
    {"pump infinite", 100, 0, 0, std::numeric_limits<double>::infinity(), " @ SYS 5 @",
     kReadRejected, 0, 0},
    {"pump minus infinite", 100, 0, 0, -std::numeric_limits<double>::infinity(), " @ SYS 5 @",
     kReadRejected, 0, 0},
    {"no leading blank", 100, 0, 0, 8000.0, "@ SYS 5 @ ", kReadRejected, 0, 0},
    {"lower case", 100, 0, 0, 8000.0, " @ sys 5 @", kReadRejected, 0, 0},
    {"extra bytes", 100, 0, 7, 8000.0, " @ SYS 5 @", kReadOk, 100, 5},
    {"one point missing", 100, 1, 0, 8000.0, " @ SYS 5 @", kReadRejected, 0, 0},
    {"4096 points", 4096, 0, 0, 8000.0, " @ SYS 5 @", kReadOk, 4096, 5},
    {"4097 points", 4097, 0, 0, 8000.0, " @ SYS 5 @", kReadChopped, 4096, 4},
    {"4099 points", 4099, 0, 0, 8000.0, " @ SYS 5 @", kReadChopped, 4096, 2},
    {"4100 points", 4100, 0, 0, 8000.0, " @ SYS 5 @", kReadChopped, 4096, 1},
    {"6000 points", 6000, 0, 0, 8000.0, " @ SYS 5 @", kReadChopped, 4096, 1},
    {"4097 minus the dropped point", 4097, 1, 0, 8000.0, " @ SYS 5 @", kReadRejected, 0, 0},
    {"6000 minus one dropped point", 6000, 1, 0, 8000.0, " @ SYS 5 @", kReadRejected, 0, 0},
};

TEST(Readspk, AcceptanceRules) {
  TempDir dir;
  auto st = std::make_unique<SpectrumStore>();
  for (const AcceptCase& c : kAcceptCases) {
    SCOPED_TRACE(c.what);
    mkspec::Settings s;
    s.signature = c.signature;
    s.missing = c.missing;
    s.trailing = c.trailing;
    const std::vector<int32_t> pts = testing::test_points(c.npts, 1000);
    testing::write_spectrum(dir.path(), "f.spk", c.pump, pts, s);
    RecordingConsole con;
    // Clears points 1 to MAXPTS of slot 3 so that a case cannot pass on points left by the one
    // before.
    std::fill(st->IDAT(3) + 1, st->IDAT(3) + MAXPTS + 1, 0);
    const int status = READSPK(*st, con, 3, dir.path(), "f.spk");
    EXPECT_EQ(status, c.status);
    if (status != kReadOk && status != kReadChopped) continue;
    EXPECT_EQ(st->NPTS, c.held);
    EXPECT_EQ(st->NSKE, c.nske);
    EXPECT_EQ(st->NSKB, 0);
    EXPECT_EQ(st->FPUMP[3], c.pump);
    // KP(5) keeps the count in the file (6000, say), while NPTS holds at most 4096.
    EXPECT_EQ(st->KP[3][5], c.npts);
    const int held = std::min(c.npts, MAXPTS);
    EXPECT_TRUE(std::equal(pts.begin(), pts.begin() + held, st->IDAT(3) + 1));
    const auto [lo, hi] = std::minmax_element(pts.begin(), pts.begin() + held);
    EXPECT_EQ(st->IDMIN[3], *lo);
    EXPECT_EQ(st->IDMAX[3], *hi);
  }
}

// Each file is cut off inside a block: no bytes, half of the 256-byte text, the text alone, 40 of
// the 64 KP bytes, and KP with 100 of the 192 RP bytes.
TEST(Readspk, ShortFilesAreRejected) {
  TempDir dir;
  auto st = std::make_unique<SpectrumStore>();
  std::string header(256, ' ');
  std::memcpy(header.data(), " @ SYS 5 @", 10);
  const std::pair<const char*, std::string> files[] = {
      {"empty", ""},
      {"half text block", header.substr(0, 100)},
      {"text block only", header},
      {"part of the integer block", header + std::string(40, '\0')},
      {"no real block end", header + std::string(64 + 100, '\0')},
  };
  for (const auto& [what, bytes] : files) {
    SCOPED_TRACE(what);
    testing::write_raw(dir.path(), "s", bytes);
    RecordingConsole con;
    EXPECT_EQ(READSPK(*st, con, 1, dir.path(), "s"), kReadRejected);
    // Four blanks, then the name in a 12-character field; the reason goes only to the reports.
    EXPECT_EQ(con.text, "    s           ");
    ASSERT_EQ(con.reports.size(), 1u);
    EXPECT_EQ(con.reports[0].rfind("skipped s: ", 0), 0u) << con.reports[0];
  }
}

// A record needs a positive point spacing: without one there is no time axis, and the
// transform and the frequency scale divide by it.
TEST(Readspk, PointSpacingMustBePositive) {
  // The spacings span the 16-bit range, and only positive ones are accepted.
  TempDir dir;
  auto st = std::make_unique<SpectrumStore>();
  struct {
    int spacing;
    int status;
  } cases[] = {{1, kReadOk},
               {32767, kReadOk},
               {0, kReadRejected},
               {-1, kReadRejected},
               {-32768, kReadRejected}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spacing);
    mkspec::Settings s;
    s.spacing_ns = c.spacing;
    testing::write_spectrum(dir.path(), "f.spk", 9000.0, testing::test_points(100), s);
    RecordingConsole con;
    EXPECT_EQ(READSPK(*st, con, 1, dir.path(), "f.spk"), c.status);
    // Nothing on the screen either way but the name; scripted runs get the reason.
    EXPECT_EQ(con.text, "    f.spk       ");
    if (c.status == kReadOk) {
      EXPECT_TRUE(con.reports.empty());
      // XSTEP is the spacing in seconds as a float: 1 ns gives 1e-9.
      EXPECT_EQ(st->XSTEP, static_cast<float>(c.spacing * 1.0e-9));
    } else {
      ASSERT_EQ(con.reports.size(), 1u);
      EXPECT_EQ(con.reports[0],
                "skipped f.spk: point spacing of " + std::to_string(c.spacing) + " ns");
    }
  }
}

// A header built byte by byte, independent of the fixture writer.
TEST(Readspk, HeaderFieldsAndUnits) {
  TempDir dir;
  std::string tb(256, ' ');
  // Columns count from 1, as in the header layout, so text for column first replaces tb from index
  // first-1.
  auto put = [&](int first, const std::string& s) { tb.replace(first - 1, s.size(), s); };
  put(1, " @ SYS 5 @");
  put(11, "FTMW2.");
  put(17, " OCS J=1-0  ab");  // characters 17-30
  put(31, "24.03.2022");
  put(41, "134507");
  // Columns 47-56 are filler that none of the fields checked below contains.
  put(47, "xxxxxxxxxx");
  put(57, "OCS in neon 2 bar   ");
  put(77, "tail of the block");
  std::string file = tb;
  int16_t kp[32] = {};
  kp[0] = 20;   // KP(1): 20 ns
  kp[2] = 350;  // KP(3): averages
  kp[4] = 60;   // KP(5): points
  double rp[24] = {};
  rp[0] = 12345.678;  // RP(1)
  rp[1] = 17.5;       // RP(2)
  file.append(reinterpret_cast<const char*>(kp), sizeof kp);
  file.append(reinterpret_cast<const char*>(rp), sizeof rp);
  std::vector<int32_t> pts(60, -77);
  file.append(reinterpret_cast<const char*>(pts.data()), pts.size() * 4);

  struct UnitCase {
    const char* marker;
    float ystep;
  };
  // Only the exact marker "FTMW2." gives 1e-9 per unit; another digit, blanks, lower case or a
  // comma in its place give 1e-6.
  const UnitCase units[] = {{"FTMW2.", 1.0e-9f},
                            {"FTMW1.", 1.0e-6f},
                            {"      ", 1.0e-6f},
                            {"ftmw2.", 1.0e-6f},
                            {"FTMW2,", 1.0e-6f}};
  auto st = std::make_unique<SpectrumStore>();
  for (const UnitCase& u : units) {
    SCOPED_TRACE(u.marker);
    // Writes each case's marker into columns 11-16 of the same file.
    file.replace(10, 6, u.marker);
    testing::write_raw(dir.path(), "hdr.one", file);
    RecordingConsole con;
    ASSERT_EQ(READSPK(*st, con, 7, dir.path(), "hdr.one"), kReadOk);
    EXPECT_EQ(st->YSTEP, u.ystep);
    EXPECT_EQ(st->TBLOCK[7], file.substr(0, 256));
    // The title is "@", then columns 11-30, a colon and 28 blanks.
    EXPECT_EQ(st->SPTITL[7],
              std::string("@") + u.marker + " OCS J=1-0  ab:" + std::string(28, ' '));
    EXPECT_EQ(st->SAMPLE[7], "OCS in neon 2 bar   ");
    // The date from columns 31-40, then two blanks and the hhmmss time from 41-46 written as
    // hh:mm:ss.
    EXPECT_EQ(st->TMDATE[7], "24.03.2022  13:45:07");
    EXPECT_EQ(st->DELAYK[7], 17.5);
    // RP(1) is kept and also becomes the pump frequency; RP(2) becomes DELAYK and KP(3) becomes
    // NAVER.
    EXPECT_EQ(st->RP[7][1], 12345.678);
    EXPECT_EQ(st->FPUMP[7], 12345.678);
    EXPECT_EQ(st->KP[7][1], 20);
    EXPECT_EQ(st->NAVER, 350);
    EXPECT_EQ(st->NPTS, 60);
    EXPECT_EQ(st->XSTEP, static_cast<float>(20 * 1.0e-9));
    // All points equal: the smallest and the largest coincide.
    EXPECT_EQ(st->IDMIN[7], -77);
    EXPECT_EQ(st->IDMAX[7], -77);
  }
}

TEST(Readspk, ShowsTheNameAndReportsFilesThatCannotBeOpened) {
  TempDir dir;
  auto st = std::make_unique<SpectrumStore>();
  testing::write_spectrum(dir.path(), "averylongname.spk", 9000.0, testing::test_points(64));
  RecordingConsole con;
  EXPECT_EQ(READSPK(*st, con, 1, dir.path(), "averylongname.spk"), kReadOk);
  // The shown name is cut to 12 characters.
  EXPECT_EQ(con.coloured, "    averylongnam");

  RecordingConsole con2;
  EXPECT_EQ(READSPK(*st, con2, 1, dir.path(), "gone.spk"), kReadNoOpen);
  // In the error line the name fills a 30-character field: gone.spk plus 22 blanks.
  EXPECT_EQ(con2.coloured, "    gone.spk    {b12}{t15} \n ***** Cannot open file: gone.spk" +
                               std::string(22, ' ') + "{b7}{t0} \n");
  // Scripted runs still see it when the Summary screen has replaced the reading screen.
  EXPECT_EQ(con2.reports,
            std::vector<std::string>{"Cannot open file: gone.spk (No such file or directory)"});

  // A name longer than the 30-character field is shown whole.
  const std::string longname = "a_rather_long_spectrum_file_name_0001.spk";
  RecordingConsole con3;
  EXPECT_EQ(READSPK(*st, con3, 1, dir.path(), longname), kReadNoOpen);
  EXPECT_NE(con3.text.find(" ***** Cannot open file: " + longname + " \n"), std::string::npos);
}

// Opening a FIFO for reading normally waits for a writer; here READSPK is expected to return with
// kReadRejected.
TEST(Readspk, FifoUnderASpectralNameDoesNotHang) {
  TempDir dir;
  ASSERT_EQ(mkfifo(dir.file("pipe.spk").c_str(), 0600), 0);
  auto st = std::make_unique<SpectrumStore>();
  RecordingConsole con;
  EXPECT_EQ(READSPK(*st, con, 1, dir.path(), "pipe.spk"), kReadRejected);
}

}  // namespace
}  // namespace torve
