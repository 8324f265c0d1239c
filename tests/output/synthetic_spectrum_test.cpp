// The synthetic spectrum file: the header's fields, the data lines, the whole file through
// the one writer, and where it goes.
#include "output/synthetic_spectrum.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/spectra.hpp"

namespace torve {
namespace {

std::vector<std::string> file_lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(SynthesisHeader, FieldsInTheirColumns) {
  struct Case {
    double sdf, sbw;
    int32_t nskb, last, decay, n, smode;
    const char* want;
  } cases[] = {
      // The first-opening settings, 4096-point records with the after-reading cutoffs.
      {0.01, 1.5, 0, 4091, 0, 4, 1,
       "SPECTRUM SYNTHESIS:  df=0.010 BW= 1.50 use[   0,4091] decay=    0 n=4,P "},
      {0.0005, 30, 10, 60, -11, 5, 2,
       "SPECTRUM SYNTHESIS:  df=0.001 BW=30.00 use[  10,  60] decay=  -11 n=5,A "},
      {9.999, 99.99, 0, 995, -9999, 1, 3,
       "SPECTRUM SYNTHESIS:  df=9.999 BW=99.99 use[   0, 995] decay=-9999 n=1,Am"},
  };
  for (const auto& c : cases) {
    SynthesisState sy;
    sy.SDF = c.sdf;
    sy.SBW = c.sbw;
    SynthesisOutcome done;
    done.NSKB = c.nskb;
    done.last_used = c.last;
    done.decay = c.decay;
    done.n = c.n;
    const std::string h = synthesis_header(sy, done, c.smode);
    EXPECT_EQ(h, c.want);
    EXPECT_EQ(h.size(), 72u);
  }
}

TEST(SynthesisHeader, ValuesBeyondTheirFieldsAreWrittenWhole) {
  // Too wide: more digits before the point; too fine for 3 decimals: the decimals the
  // value needs. Never asterisks, never a spacing of 0.000.
  struct Case {
    double sdf, sbw;
    int32_t decay;
    const char* want;
  } cases[] = {
      {10.0, 123.456, -10000, "df=10.000 BW=123.46 use[   0, 995] decay=-10000 n=4,P "},
      {4611.25, 1000, 0, "df=4611.250 BW=1000.00 use[   0, 995] decay=    0 n=4,P "},
      {0.0001, 1.5, 0, "df=0.0001 BW= 1.50 use[   0, 995] decay=    0 n=4,P "},
      {0.00025, 1.5, 0, "df=0.00025 BW= 1.50 use[   0, 995] decay=    0 n=4,P "},
      {0.0004999, 1.5, 0, "df=0.0004999 BW= 1.50 use[   0, 995] decay=    0 n=4,P "},
  };
  for (const auto& c : cases) {
    SynthesisState sy;
    sy.SDF = c.sdf;
    sy.SBW = c.sbw;
    SynthesisOutcome done;
    done.last_used = 995;
    done.decay = c.decay;
    done.n = 4;
    const std::string h = synthesis_header(sy, done, 1);
    EXPECT_EQ(h, std::string("SPECTRUM SYNTHESIS:  ") + c.want);
    EXPECT_EQ(h.find('*'), std::string::npos);
    // The spacing written reads back as the one set.
    const double df = std::stod(h.substr(24, h.find(' ', 24) - 24));
    EXPECT_NEAR(df, c.sdf, 1e-12) << h;
  }
}

TEST(SynthesisFile, HeaderThenOneLinePerPoint) {
  testing::TempDir dir;
  auto sy = std::make_unique<SynthesisState>();
  sy->SF0 = 8999.25;
  sy->SDF = 0.01;
  sy->NSYN = 5;
  sy->SYN[1] = 0;  // a point no spectrum reached
  sy->SYN[2] = 1234.5678;
  sy->SYN[3] = -0.00012345;
  sy->SYN[4] = 1e-5;
  sy->SYN[5] = 98765432.1;
  sy->SYN[6] = 5;  // beyond NSYN: not written
  const std::string path = dir.file(kSyntheticSpectrumName);
  std::string err;
  ASSERT_TRUE(write_synthetic_spectrum(path, "HEADER", *sy, &err)) << err;
  const std::vector<std::string> want = {
      "HEADER",
      " 8999.2500  0.0000E+00",
      " 8999.2600  1.2346E+03",
      " 8999.2700 -1.2345E-04",
      " 8999.2800  1.0000E-05",
      " 8999.2900  9.8765E+07",
  };
  EXPECT_EQ(file_lines(path), want);

  // A second file overwrites the first.
  sy->NSYN = 2;
  sy->SF0 = 100;
  sy->SDF = 0.5;
  ASSERT_TRUE(write_synthetic_spectrum(path, "SECOND", *sy, &err)) << err;
  EXPECT_EQ(file_lines(path), (std::vector<std::string>{"SECOND", "  100.0000  0.0000E+00",
                                                        "  100.5000  1.2346E+03"}));
}

TEST(SynthesisFile, ManyLinesInBlocks) {
  // More than one block of lines: every line is there once, in order, 22 characters long.
  testing::TempDir dir;
  auto sy = std::make_unique<SynthesisState>();
  sy->SF0 = 9000;
  sy->SDF = 0.001;
  sy->NSYN = 120000;
  for (int64_t k = 1; k <= sy->NSYN; ++k) sy->SYN[k] = static_cast<double>(k);
  const std::string path = dir.file(kSyntheticSpectrumName);
  std::string err;
  ASSERT_TRUE(write_synthetic_spectrum(path, "H", *sy, &err)) << err;
  const std::vector<std::string> lines = file_lines(path);
  ASSERT_EQ(lines.size(), 120001u);
  for (size_t i = 1; i < lines.size(); i += 997) EXPECT_EQ(lines[i].size(), 22u) << i;
  EXPECT_EQ(lines[1], " 9000.0000  1.0000E+00");
  EXPECT_EQ(lines[120000], " 9119.9990  1.2000E+05");
}

TEST(SynthesisFile, FailureLeavesNothingBehind) {
  testing::TempDir dir;
  auto sy = std::make_unique<SynthesisState>();
  sy->SDF = 0.01;
  sy->NSYN = 3;
  std::string err;
  // A directory that does not exist.
  EXPECT_FALSE(write_synthetic_spectrum(dir.file("gone/x.out"), "H", *sy, &err));
  EXPECT_FALSE(err.empty());
  // A directory in the way of the rename: it stays, and no temporary file is left.
  std::filesystem::create_directory(dir.file(kSyntheticSpectrumName));
  err.clear();
  EXPECT_FALSE(write_synthetic_spectrum(dir.file(kSyntheticSpectrumName), "H", *sy, &err));
  EXPECT_FALSE(err.empty());
  EXPECT_TRUE(std::filesystem::is_directory(dir.file(kSyntheticSpectrumName)));
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(SynthesisFile, PathInTheSpectraDirectory) {
  EXPECT_EQ(synthetic_spectrum_path("/data/run 7"), "/data/run 7/syntspec_torve.out");
  EXPECT_EQ(synthetic_spectrum_path("/data/run7   "), "/data/run7/syntspec_torve.out");
  EXPECT_EQ(synthetic_spectrum_path("/"), "/syntspec_torve.out");
  EXPECT_EQ(synthetic_spectrum_path(""), "syntspec_torve.out");
}

}  // namespace
}  // namespace torve
