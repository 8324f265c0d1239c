// The line list file: its columns, its header, and how it grows.
#include "output/line_list.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/spectra.hpp"
#include "support/text_files.hpp"

namespace torve {
namespace {

using torve::testing::fields_of;
using torve::testing::lines_of;
using torve::testing::slurp;
using torve::testing::trim;

namespace fs = std::filesystem;

LineEntry sample_peak() {
  PeakResult r;
  r.FLINE = 31177.9f;
  r.FERR = 0.7596f;
  r.FHLO = 31100.0f;
  r.FHHI = 31270.07f;
  r.HPK = 1975.7f;
  return peak_entry(r, 9000.5, "ft 0001.spk");
}

// Every data line has the same columns in the same places, whatever its kind, and every
// number reads back as a number ("nan" where a column does not apply).
TEST(LineList, ColumnsAreFixedAndReadable) {
  PeakState ps;
  ps.prev = {31100.0, 9001.6 + 30.0, 4.0f, false};
  ps.last = {31300.0, 9001.8 + 30.0, 9.0f, true};
  PeakMean m = mean_of_last_two(ps, true);
  PeakResult edge;
  edge.edge = true;
  edge.FLINE = 100.0f;
  edge.FERR = 49990.0f;  // the whole spectrum width: 49990000 Hz
  const std::vector<LineEntry> entries = {sample_peak(), marker_entry(31200.0f, 9000.5, "b.spk"),
                                          mean_entry(m, ps, 9000.5, "b.spk"),
                                          peak_entry(edge, 9000.5, "b.spk")};
  const std::string header = line_list_header();
  const std::string names = header.substr(header.rfind("\n!", header.size() - 2) + 1);
  std::vector<std::string> lines;
  for (const LineEntry& e : entries) lines.push_back(format_line_entry(e));
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    const auto f = fields_of(line);
    ASSERT_EQ(f.size(), 14u);
    EXPECT_EQ(line.find('*'), std::string::npos);
    for (int i : {1, 2, 3, 4, 5, 6, 7, 8, 9}) {
      char* end = nullptr;
      std::strtod(f[i].c_str(), &end);
      EXPECT_EQ(*end, '\0') << f[i];
    }
    // Each column name ends where its numbers end (the file name starts where its name does).
    for (const char* name : {"line/MHz", "IF/kHz", "err/Hz", "FWHH/kHz", "height", "f1/MHz",
                             "f2/MHz", "split/MHz", "pump/MHz"}) {
      const size_t end = names.find(name) + std::string_view(name).size();
      EXPECT_NE(line[end - 1], ' ') << name;
      EXPECT_EQ(line[end], ' ') << name;
    }
    EXPECT_EQ(line.substr(names.find("file")), f[13]);
  }
  // The peak: frequencies as the result row shows them, the error in Hz.
  auto f = fields_of(lines[0]);
  EXPECT_EQ(f[0], "peak");
  EXPECT_EQ(f[1], "9001.6779");  // 9000.5 + 31177.9 / 1000 - 30
  EXPECT_EQ(f[2], "31177.9");
  EXPECT_EQ(f[3], "759.6");  // 0.7596 kHz
  EXPECT_EQ(f[4], "170.07");
  EXPECT_EQ(f[5], "1.9757E+03");
  EXPECT_EQ(f[10], "-");
  EXPECT_EQ(f[13], "ft_0001.spk");  // a blank in a name would split the column
  // The marker: no error, width or height.
  f = fields_of(lines[1]);
  EXPECT_EQ(f[0], "marker");
  EXPECT_EQ(f[1], "9001.7000");
  EXPECT_EQ(f[3], "nan");
  EXPECT_EQ(f[5], "nan");
  // The weighted mean: the two lines, the splitting and the flag of the failed peak.
  f = fields_of(lines[2]);
  EXPECT_EQ(f[0], "wmean");
  EXPECT_EQ(f[6], "9001.6000");
  EXPECT_EQ(f[7], "9001.8000");
  EXPECT_EQ(f[8], "0.2000");
  EXPECT_EQ(f[10], "failed");
  // weights 2 and 3: (9001.6 * 2 + 9001.8 * 3) / 5
  EXPECT_NEAR(std::stod(f[1]), 9001.72, 1e-4);
  // An edge exit: flagged, its error too wide for the fixed form but still a number.
  f = fields_of(lines[3]);
  EXPECT_EQ(f[10], "edge");
  EXPECT_NEAR(std::stod(f[3]), 49990000.0, 1.0);
  EXPECT_EQ(f[4], "nan");
}

TEST(LineList, GrowsAndNeverReplacesAnEarlierList) {
  testing::TempDir dir;
  const std::string path = dir.file(kLineListName);
  std::string err;
  ASSERT_TRUE(append_to_line_list(path, "first", &err)) << err;
  ASSERT_TRUE(append_to_line_list(path, "second", &err)) << err;
  EXPECT_EQ(slurp(path), line_list_header() + "first\nsecond\n");

  // A list kept from elsewhere, its last line without a line end: extended, not replaced.
  std::ofstream(dir.file("old.txt")) << "! mine\nkept";
  ASSERT_TRUE(append_to_line_list(dir.file("old.txt"), "new", &err)) << err;
  EXPECT_EQ(slurp(dir.file("old.txt")), "! mine\nkept\nnew\n");

  // A list that is not a file is not touched.
  fs::create_directories(dir.file("adir"));
  EXPECT_FALSE(append_to_line_list(dir.file("adir"), "x", &err));
  EXPECT_EQ(err, "it is a directory, not a regular file");
  // A directory that does not exist: the reason, and no file.
  EXPECT_FALSE(append_to_line_list(dir.file("none/list.txt"), "x", &err));
  EXPECT_EQ(err, "No such file or directory");
}

}  // namespace
}  // namespace torve
