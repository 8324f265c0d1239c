// The header listing: every line of the ".hdr" text of a generated spectral file, with the
// values the file was written with and the label table; the header display's rows, its
// keys and a listing that cannot be written.
#include "output/header_listing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "display/backends.hpp"
#include "display/display.hpp"
#include "input/readspk.hpp"
#include "support/fid_reference.hpp"
#include "support/keys_run.hpp"
#include "support/recording_console.hpp"
#include "support/spectra.hpp"
#include "support/text_files.hpp"

namespace torve {
namespace {

using testing::lines_of;
using testing::printed;
using testing::printed_int;
using testing::slurp;
using testing::TempDir;

// The labels of the listing, 1-based.
const char* const kKp[33] = {"",
                             "point spacing (nsec)",
                             "",
                             "number of averaged cycles",
                             "number of points",
                             " - ,, -",
                             "",
                             "",
                             "IStab",
                             "",
                             "",
                             "",
                             "",
                             "always 1",
                             "always 0",
                             "always 1",
                             "Anzahl Zyklen im Averager"};
const char* const kRp[25] = {"",
                             "excitation frequency",
                             "delay time (usec)",
                             "Dual pulse mode spacing",
                             "delay time (usec)",
                             "Atomic weight",
                             "Pressure (mTorr)",
                             "Temperature (K)",
                             "",
                             "",
                             "AmpLimit/100",
                             "IF1 (MHz) = IStab*zf1",
                             "",
                             "",
                             "IF2 (MHz) = IStab*zf2",
                             "",
                             "Verstaerkerspannung",
                             "",
                             "",
                             "Polarisationsleistung",
                             "Filterbandbreite"};

std::string label(const char* s) {
  std::string l = s ? s : "";
  l.resize(25, ' ');
  return l;
}

std::string real15(double v) {
  const std::string s = printed("%15.6f", v);
  return s.size() > 15 ? std::string(15, '*') : s;
}

class HeaderListing : public ::testing::Test {
 protected:
  // A spectral file of 640 points, 20 ns apart, 250 averages, with every header word that
  // the reader does not need set to its own value.
  void SetUp() override {
    s_.points = 640;
    s_.spacing_ns = 20;
    s_.averages = 250;
    s_.title = "jet 2 bar";
    s_.sample = "OCS in Ne";
    s_.date = "24.03.2022";
    s_.time = "153012";
    s_.delay_us = 7.25;
    for (int i : {2,  6,  7,  9,  10, 11, 12, 14, 17, 18, 19, 20,
                  21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32}) {
      s_.kp_set.emplace_back(i, static_cast<int16_t>(i % 2 ? -1000 * i - i : 1000 * i + 7));
    }
    for (int i = 2; i <= 24; ++i) s_.rp_set.emplace_back(i, (i % 3 ? 1 : -1) * i * 1234.56789 / 7);
    s_.rp_set.emplace_back(6, 35.5);     // the pressure
    s_.rp_set.emplace_back(20, 1.5e12);  // too large for its field
    points_ = testing::test_points(640, 300);
    testing::write_spectrum(dir_.path(), "jet.spk", 9876.54321, points_, s_);
    testing::RecordingConsole con;
    ASSERT_EQ(READSPK(st_, con, 1, dir_.path(), "jet.spk"), 1) << con.text;
    st_.NSPEC = 1;
    st_.INDX[1] = 1;
    st_.FILNAM[1] = "jet.spk";
  }

  int16_t kp(int i) const {
    const int16_t defaults[33] = {0, 20, 0, 250, 640, 640, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 250};
    int16_t v = defaults[i < 17 ? i : 0];
    if (i >= 17) v = 0;
    for (auto [j, x] : s_.kp_set) v = j == i ? x : v;
    return v;
  }
  double rp(int i) const {
    double v = i == 1 ? 9876.54321 : 0;
    for (auto [j, x] : s_.rp_set) v = j == i ? x : v;
    return v;
  }

  TempDir dir_;
  mkspec::Settings s_;
  std::vector<int32_t> points_;
  SpectrumStore st_;
};

TEST_F(HeaderListing, EveryLineOfTheListing) {
  const std::vector<std::string> L = lines_of(header_file_text(st_, 1, 1));
  // The text block as the file was written: signature, unit marker, title, date, time,
  // sample, blanks.
  std::string tb(256, ' ');
  tb.replace(0, 16, " @ SYS 5 @FTMW2.");
  tb.replace(16, 10, " jet 2 bar");
  tb.replace(30, 16, "24.03.2022153012");
  tb.replace(56, 9, "OCS in Ne");
  const std::string eq(100, '=');
  std::vector<std::string> want = {
      eq, "Header information for file: jet.spk", eq, "", "", "256-byte TBLOCK:", "",
      "Part 1_" + tb.substr(0, 64), "Part 2_" + tb.substr(64, 64), "Part 3_" + tb.substr(128, 64),
      "Part 4_" + tb.substr(192, 64), "",
      // The heading: characters 10-30 and a colon.
      "Comment:   " + tb.substr(9, 21) + ":", "Sample:    OCS in Ne",
      "Time+Date: 24.03.2022  15:30:12", " ", "KP block (32-element integer)",
      "RP block (24-element double real):", ""};
  for (int i = 1; i <= 32; ++i) {
    std::string l = "KP(" + printed_int(2, i) + ") =" + printed_int(10, kp(i)) + "  " +
                    label(i <= 16 ? kKp[i] : "");
    if (i <= 24) {
      l += "    RP(" + printed_int(2, i) + ") = " + real15(rp(i)) + "  " +
           label(i <= 20 ? kRp[i] : "");
    }
    want.push_back(l);
  }
  const int32_t lo = *std::min_element(points_.begin(), points_.end());
  const int32_t hi = *std::max_element(points_.begin(), points_.end());
  ASSERT_LT(lo, 0);
  want.push_back(" ");
  want.push_back("Minimum point value =" + printed_int(12, lo));
  want.push_back("Maximum point value =" + printed_int(12, hi));
  want.push_back(std::string(33, '-'));
  want.push_back("Range (max-min)     =" + printed_int(12, hi - lo));
  want.push_back("");
  want.push_back(eq);
  ASSERT_EQ(L.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(L[i], want[i]) << "line " << i + 1;
  // Spot checks of the table against the words written.
  EXPECT_EQ(L[19 + 5], "KP( 6) =      6007" + std::string(27, ' ') +
                           "    RP( 6) =       35.500000  Pressure (mTorr)         ");
  EXPECT_EQ(L[19 + 19].substr(45), "    RP(20) = ***************  Filterbandbreite         ");
  EXPECT_EQ(L[19 + 31], "KP(32) =     32007" + std::string(27, ' '));
}

TEST_F(HeaderListing, EmptyTextsShowOneBlank) {
  st_.SAMPLE[1] = std::string(20, ' ');
  const std::vector<std::string> L = lines_of(header_file_text(st_, 1, 1));
  EXPECT_EQ(L[13], "Sample:     ");
}

class HeaderDisplay : public HeaderListing {
 protected:
  // The display on the keys, for the spectrum as the FFT screen loads it.
  void show(const std::string& keys) {
    ps_.store = st_;
    SpectrumStore& st = ps_.store;
    st.NPTSK[1] = 640;
    st.NSKIPB[1] = 0;
    st.NSKIPE[1] = 5;
    st.XSTEPK[1] = 2e-8f;
    st.YSTEPK[1] = 1e-9f;
    st.NAVERK[1] = 250;
    st.FPUMP[1] = 9876.54321;
    st.NPTS = 640;
    st.NSKB = 0;
    st.NSKE = 5;
    st.YSTEP = 1e-9f;
    std::copy(points_.begin(), points_.end(), st.IWORK.begin() + 1);
    ps_.DIRNAM = dir_.path();
    testing::run_on_keys(keys, dir_.path(), [&](Display& d) {
      show_header(d, ps_, 1, 1);
      return true;
    });
  }
  std::vector<std::string> snap(const std::string& name) const {
    return lines_of(slurp(dir_.file(name + ".txt")));
  }
  ProgramState ps_;
};

TEST_F(HeaderDisplay, RangeRowsOfThisSpectrum) {
  // Not measured in this visit: the range of points 1..635 of this record, not the range
  // kept from another spectrum.
  ps_.intview = {0, -3, 4, false};
  show("<snap h><ENTER>");
  const auto h = snap("h");
  const int32_t lo = *std::min_element(points_.begin(), points_.begin() + 635);
  const int32_t hi = *std::max_element(points_.begin(), points_.begin() + 635);
  EXPECT_EQ(testing::rtrim(h[18]),
            "  Minimum,Maximum point values:  " + printed_int(10, lo) + printed_int(12, hi));
  const float mv = 1e-9f * 1000.0f * static_cast<float>(hi - lo) / 250.0f;
  EXPECT_EQ(testing::rtrim(h[19]), "         Range of point values:  " + printed_int(10, hi - lo) +
                                       ", or" + printed("%11.2f", mv) + " per average");
  // Measured on the interferogram screen in this visit: those values.
  ps_.intview = {0, -3, 4, true};
  show("<snap m><ENTER>");
  const auto m = snap("m");
  EXPECT_EQ(testing::rtrim(m[18]), "  Minimum,Maximum point values:          -3           4");
}

TEST_F(HeaderDisplay, ControlCharactersOfTheTextBlockAreBlanks) {
  // A text block with a tab, a line feed, a carriage return, an escape, a NUL and a DEL in
  // its heading, date, time and sample.
  s_.title = std::string("jet\t2\nbar\r\x1b", 12);
  s_.date = std::string("24.03") + '\0' + "2022";
  s_.time = std::string("15") + '\x7f' + "012";
  s_.sample = "OCS\x01in\x1fNe";
  testing::write_spectrum(dir_.path(), "jet.spk", 9876.54321, points_, s_);
  testing::RecordingConsole con;
  ASSERT_EQ(READSPK(st_, con, 1, dir_.path(), "jet.spk"), 1) << con.text;
  // The block itself is kept as read.
  EXPECT_EQ(st_.TBLOCK[1].substr(17, 12), std::string("jet\t2\nbar\r\x1b", 12));
  // The texts taken from it hold blanks instead.
  EXPECT_EQ(st_.SPTITL[1].substr(0, 22), "@FTMW2. jet 2 bar    :");
  EXPECT_EQ(st_.SAMPLE[1], "OCS in Ne           ");
  EXPECT_EQ(st_.TMDATE[1], "24.03 2022  15: 0:12");

  // The listing: the four parts of the block, with blanks for the control characters.
  const std::vector<std::string> L = lines_of(header_file_text(st_, 1, 1));
  std::string tb = st_.TBLOCK[1];
  for (char& c : tb) c = (static_cast<unsigned char>(c) < 32 || c == 127) ? ' ' : c;
  EXPECT_EQ(L[7], "Part 1_" + tb.substr(0, 64));
  EXPECT_EQ(L[7].substr(7 + 17, 12), "jet 2 bar   ");
  EXPECT_EQ(L[12], "Comment:   @FTMW2. jet 2 bar    :");
  EXPECT_EQ(L[13], "Sample:    OCS in Ne");
  EXPECT_EQ(L[14], "Time+Date: 24.03 2022  15: 0:12");
  for (const std::string& l : L) {
    for (char c : l) ASSERT_FALSE(static_cast<unsigned char>(c) < 32 || c == 127) << l;
  }

  // The display: the heading, sample, date and time on their rows, blanks included.
  show("<snap h><ENTER>");
  const auto h = snap("h");
  EXPECT_EQ(testing::rtrim(h[4]), " @FTMW2. jet 2 bar    :");
  EXPECT_EQ(testing::rtrim(h[6]), "                        Sample:  OCS in Ne");
  EXPECT_EQ(testing::rtrim(h[7]), "                     Time/Date:  24.03 2022  15: 0:12");
}

TEST_F(HeaderDisplay, UWritesTheListingTwiceAndKeepsReading) {
  show("xU<snap u>U<ENTER>");
  EXPECT_EQ(slurp(dir_.file("jet.spk.hdr")), header_file_text(st_, 1, 1));
  const auto u = snap("u");
  EXPECT_EQ(testing::rtrim(u[26]), "          HEADER FILE SAVED to:  jet.spk.hdr");
  EXPECT_EQ(testing::rtrim(u[29]), "                              Press  E N T E R  to continue");
}

TEST_F(HeaderDisplay, AListingThatCannotBeWritten) {
  std::filesystem::create_directory(dir_.file("jet.spk.hdr"));
  std::ofstream(dir_.file("jet.spk.hdr/inside")) << "keep\n";
  show("U<snap f><ENTER><snap g><ENTER>");
  const std::string shown = slurp(dir_.file("f.txt"));
  EXPECT_NE(shown.find("***** Cannot write file: " + dir_.file("jet.spk.hdr")), std::string::npos)
      << shown;
  EXPECT_EQ(shown.find("SAVED"), std::string::npos);
  EXPECT_EQ(slurp(dir_.file("jet.spk.hdr/inside")), "keep\n");
  // After ENTER the choices are offered again.
  const auto g = snap("g");
  EXPECT_EQ(testing::rtrim(g[29]),
            "                                Press  S  to save as .FFT standard file");
}

TEST_F(HeaderDisplay, SSavesTheWorkingRecordWithTheCurrentCutoffs) {
  show("S<ENTER><ENTER><ENTER>");
  testing::FidExpect e;
  e.sample = "OCS in Ne           ";
  e.npts = 640;
  e.nskb = 0;
  e.nske = 5;
  e.fpump = 9876.54321;
  e.xstep_us = 2e-8f / 1e-6f;
  e.ystep = 1e-9f;
  e.naver = 250;
  // The heading's first 22 characters, then the stamp; the delay (RP(2), 352.7 us) does not
  // fit its field.
  e.comment = "@FTMW2. jet 2 bar    :" + testing::comment_stamp(rp(2), 35.5);
  EXPECT_EQ(e.comment.substr(29, 3), "***");
  e.date = "24.03.2022  15:30:12";
  e.points = points_;
  testing::expect_fid_file(slurp(dir_.file("jet.spk.fft")), e);
}

}  // namespace
}  // namespace torve
