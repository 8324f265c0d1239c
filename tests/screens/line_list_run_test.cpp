// The line list in a scripted run: what the result rows show is what the list and the
// standard output get, the list grows over runs, and a directory that takes no file
// leaves the measurement as it is with one message on row 2.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/run_program.hpp"
#include "support/spectra.hpp"
#include "support/text_files.hpp"

namespace torve {
namespace {

using torve::testing::fields_of;
using torve::testing::lines_of;
using torve::testing::slurp;
using torve::testing::trim;

namespace fs = std::filesystem;

std::vector<std::string> data_lines(const std::string& text) {
  std::vector<std::string> out;
  for (const auto& l : lines_of(text)) {
    if (!l.empty() && l[0] != '!') out.push_back(l);
  }
  return out;
}

// The field of width w after `label` in a result row.
std::string after(const std::string& row, const std::string& label, size_t w) {
  const size_t at = row.find(label);
  EXPECT_NE(at, std::string::npos) << label << " in " << row;
  return at == std::string::npos ? "" : trim(row.substr(at + label.size(), w));
}

// A Doppler doublet 200 kHz wide at 9001.7 MHz: components at 31100 and 31300 kHz on the
// IF axis of the pump 9000.5 MHz; eleven coarse marker steps of 100 kHz reach the first.
constexpr const char* kCampaign = R"(points 2048
noise 10 5
line 9001.7 300000 200 20
file b.spk 9000.5
)";
constexpr const char* kKeys =
    "<ENTER>OLLLLLLLLLLLO<snap p1>LLO<snap p2>=<snap m1>-<snap m2>9<snap n>"
    "M<snap list><ENTER><snap back><ENTER><ESC>";

struct ListRun {
  int status = -1;
  fs::path snaps;
  std::string out;
  std::vector<std::string> row(const std::string& snap) const {
    return lines_of(slurp(snaps / (snap + ".txt")));
  }
};

ListRun run_in(const std::string& dir, const std::string& keys, bool as_normal_user = false) {
  ListRun r;
  r.snaps = fs::path(dir).parent_path() / (fs::path(dir).filename().string() + "_snaps");
  fs::create_directories(r.snaps);
  fs::permissions(r.snaps, fs::perms::all);
  torve::testing::RunOptions opt;
  opt.as_normal_user = as_normal_user;
  const auto res = torve::testing::run_program(
      {TORVE_BIN, "--headless", "--keys", keys, "--snap-dir", r.snaps.string()}, dir, opt);
  EXPECT_FALSE(res.timed_out);
  r.status = res.status;
  r.out = slurp(fs::path(dir) / "stdout.txt");
  return r;
}

TEST(LineListRun, ResultRowsGoIntoTheListAndOntoStandardOutput) {
  testing::TempDir top;
  const std::string dir = top.file("data");
  fs::create_directories(dir);
  testing::run_description(dir, kCampaign);

  const ListRun r = run_in(dir, kKeys);
  EXPECT_EQ(r.status, 0);
  const std::string list = slurp(fs::path(dir) / "torve_lines.txt");
  ASSERT_EQ(list.rfind("! TORVE line list", 0), 0u) << list;
  const auto lines = data_lines(list);
  ASSERT_EQ(lines.size(), 5u) << list;
  // Standard output carries the same five lines, and nothing else.
  EXPECT_EQ(lines_of(r.out), lines);

  // O, O: the line frequency and the IF position of row 1.
  const char* kinds[] = {"peak", "peak", "mean", "wmean", "marker"};
  const char* snaps[] = {"p1", "p2", "m1", "m2", "n"};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(snaps[i]);
    const auto f = fields_of(lines[static_cast<size_t>(i)]);
    ASSERT_EQ(f.size(), 14u);
    const std::string row1 = r.row(snaps[i])[0];
    EXPECT_EQ(f[0], kinds[i]);
    EXPECT_EQ(f[1], after(row1, "f=", 10));
    EXPECT_EQ(f[2], trim(row1.substr(0, 7)));
    EXPECT_EQ(f[9], "9000.5000");
    EXPECT_EQ(f[13], "b.spk");
  }
  // The peaks: the width of row 2 and the components where they were generated.
  for (int i = 0; i < 2; ++i) {
    const auto f = fields_of(lines[static_cast<size_t>(i)]);
    EXPECT_EQ(f[4], after(r.row(snaps[i])[1], "FWHH:", 11));
    EXPECT_NEAR(std::stod(f[1]), i == 0 ? 9001.6 : 9001.8, 0.005);
  }
  // The means: the splitting of row 1, the two lines of the peaks before them.
  for (int i = 2; i < 4; ++i) {
    const auto f = fields_of(lines[static_cast<size_t>(i)]);
    EXPECT_EQ(f[8], after(r.row(snaps[i])[0], "splitting", 7));
    EXPECT_EQ(f[6], fields_of(lines[0])[1]);
    EXPECT_EQ(f[7], fields_of(lines[1])[1]);
  }

  // Key M: the five lines with the column names; ENTER brings back the window and the
  // marker as they were.
  const auto shown = r.row("list");
  int listed = 0;
  for (const auto& row : shown) {
    for (const char* k : {"peak ", "marker", "mean ", "wmean"}) listed += row.rfind(k, 0) == 0;
  }
  EXPECT_EQ(listed, 5);
  EXPECT_NE(slurp(r.snaps / "list.txt").find("line/MHz"), std::string::npos);
  EXPECT_EQ(r.row("back")[0].rfind("31300.0kHz  --> f-f.p=", 0), 0u) << r.row("back")[0];
  EXPECT_EQ(r.row("back")[29], r.row("p1")[29]);

  // A second run in the same directory extends the list: the header once, the earlier
  // lines as they were.
  const ListRun again = run_in(dir, "<ENTER>OO<ENTER><ESC>");
  EXPECT_EQ(again.status, 0);
  const std::string list2 = slurp(fs::path(dir) / "torve_lines.txt");
  EXPECT_EQ(list2.rfind(list, 0), 0u);
  const auto lines2 = data_lines(list2);
  ASSERT_EQ(lines2.size(), 6u);
  EXPECT_EQ(lines_of(again.out), std::vector<std::string>{lines2[5]});
}

TEST(LineListRun, ADirectoryThatTakesNoFileLeavesTheMeasurement) {
  testing::TempDir top;
  const std::string ok = top.file("ok"), ro = top.file("ro");
  fs::create_directories(ok);
  fs::create_directories(ro);
  testing::run_description(ok, kCampaign);
  testing::run_description(ro, kCampaign);
  const ListRun good = run_in(ok, kKeys);

  // stdout.txt and stderr.txt exist before the directory closes.
  for (const char* f : {"stdout.txt", "stderr.txt"}) {
    std::ofstream(fs::path(ro) / f);
    fs::permissions(fs::path(ro) / f, fs::perms::all);
  }
  fs::permissions(top.path(), fs::perms::all);
  fs::permissions(ro, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                          fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  const ListRun r = run_in(ro, kKeys, true);
  fs::permissions(ro, fs::perms::owner_all, fs::perm_options::add);
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(fs::exists(fs::path(ro) / "torve_lines.txt"));
  // The measurement rows as in a directory that takes the list...
  for (const char* snap : {"p1", "p2", "m1", "m2", "n"}) {
    SCOPED_TRACE(snap);
    EXPECT_EQ(r.row(snap)[0], good.row(snap)[0]);
  }
  EXPECT_EQ(after(r.row("p1")[1], "FWHH:", 11), after(good.row("p1")[1], "FWHH:", 11));
  // ...with the message once on row 2, and the lines still on standard output.
  for (const char* snap : {"p1", "m2", "n"}) {
    const std::string row2 = r.row(snap)[1];
    const size_t at = row2.find("line list not written");
    EXPECT_NE(at, std::string::npos) << row2;
    EXPECT_EQ(row2.find("line list not written", at + 1), std::string::npos) << row2;
  }
  EXPECT_EQ(r.row("m2")[1].find("intensity weighted"), 6u) << r.row("m2")[1];
  EXPECT_EQ(data_lines(r.out).size(), 5u);
  EXPECT_NE(slurp(fs::path(ro) / "stderr.txt").find("line list not written"), std::string::npos);
}

}  // namespace
}  // namespace torve
