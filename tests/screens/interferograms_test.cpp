// The Interferograms screen, driven in-process: which page each cursor and key gives, the
// cursor handed back to the Summary screen, the cells' traces held in their bands and
// coloured by the cutoffs, the shared intensity scale, and screens without a scale.
#include "screens/interferograms.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "display/backends.hpp"
#include "display/display.hpp"
#include "screens/summary.hpp"
#include "state/program_state.hpp"
#include "support/campaign.hpp"
#include "support/spectra.hpp"

namespace torve {
namespace {

using testing::TempDir;

struct Shown {
  bool returned = false;  // left with ENTER or ESC
  int status = -1;        // otherwise the ProgramEnd status
  int icur = 0;
  std::vector<std::string> grid;
  std::vector<uint8_t> pixels;
};

class InterferogramsTest : public ::testing::Test {
 protected:
  void load(int n, int points = 256) {
    testing::run_description(dir_.path(), "points " + std::to_string(points) +
                                              "\nnoise 30 5\nline 9001.1 3000 40 1\n"
                                              "series a##.spk 9000 0.25 " +
                                              std::to_string(n) + "\n");
    restart();
  }
  void restart() {
    ps_ = testing::read_state(dir_.path());
    ps_->YSCALE = 0.05f;
  }

  // INTCOM from cursor `icur` on the keys; the picture when it returned or the keys ran out.
  Shown show(int icur, const std::string& keys) {
    Shown s;
    std::string err;
    auto backend = make_headless_backend(keys, dir_.path(), &err);
    EXPECT_TRUE(backend) << err;
    Display d(*backend, WindowConfig{});
    s.icur = icur;
    try {
      INTCOM(*ps_, d, s.icur, 1);
      s.returned = true;
    } catch (const ProgramEnd& e) {
      s.status = e.status;
    }
    s.grid = d.grid();
    s.pixels = d.canvas().pixels();
    return s;
  }

  // The label of cell n showing position q, 24 characters: the cell number, "=", the name
  // in 12 characters and the pump frequency in a field of 10 with 3 decimals.
  std::string label(int n, int q) const {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d=%-12s%10.3f", n, ps_->store.FILNAM[q].c_str(),
                  ps_->store.FPUMP[q]);
    return buf;
  }

  TempDir dir_;
  std::unique_ptr<ProgramState> ps_;
};

TEST_F(InterferogramsTest, LabelsOfEveryPageStandApart) {
  // Every page from the first to the last: rows 1, 11 and 21 hold three labels of 24
  // characters at columns 1, 28 and 55, with 3 blanks between them and nothing after.
  load(20);
  for (int icur = 5; icur <= 16; ++icur) {
    const Shown s = show(icur, "<ENTER>");
    const int first = icur - 4;
    for (int r = 0; r < 3; ++r) {
      const int q = first + 3 * r;
      const std::string want = label(3 * r + 1, q) + "   " + label(3 * r + 2, q + 1) + "   " +
                               label(3 * r + 3, q + 2) + "  ";
      ASSERT_EQ(label(3 * r + 1, q).size(), 24u);
      EXPECT_EQ(s.grid[static_cast<size_t>(10 * r)], want) << "page of " << icur << " row " << r;
    }
  }
}

TEST_F(InterferogramsTest, PagesAndTheCursorHandedBack) {
  load(20);
  struct Case {
    int icur;
    const char* keys;
    int first;  // first position of the page shown last
    int icur_after;
  } cases[] = {
      {1, "", 1, 1},         {3, "", 1, 3},
      {11, "", 7, 11},       {16, "", 12, 16},
      {20, "", 12, 20},      {11, "<HOME>", 1, 5},
      {11, "d", 1, 5},       {11, "D", 1, 5},
      {11, "<END>", 12, 16}, {11, "f", 12, 16},
      {11, "F", 12, 16},     {11, "a", 6, 10},
      {11, "A", 2, 6},       {5, "a", 1, 5},  // A on the first page leaves it
      {1, "a", 1, 5},        {11, "aaaaaaaaaaaa", 1, 5},
      {11, "s", 8, 12},      {11, "S", 12, 16},
      {16, "s", 12, 16},  // S on the last page leaves it
      {20, "s", 12, 16},     {1, "s", 2, 6},
      {3, "S", 6, 10},       {11, "Ss<HOME>s", 2, 6},
  };
  for (const auto& c : cases) {
    const Shown s = show(c.icur, std::string(c.keys) + "<ENTER>");
    EXPECT_TRUE(s.returned) << c.icur << " " << c.keys;
    EXPECT_EQ(s.icur, c.icur_after) << c.icur << " " << c.keys;
    EXPECT_EQ(s.grid[0].substr(0, 24), label(1, c.first)) << c.icur << " " << c.keys;
    EXPECT_EQ(s.grid[20].substr(54, 24), label(9, c.first + 8)) << c.icur << " " << c.keys;
  }
}

TEST_F(InterferogramsTest, FewerThanNineSpectraShowOnePage) {
  load(5);
  // Every paging key shows positions 1..5; the cursor comes back within 1..5.
  struct Case {
    int icur;
    const char* keys;
    int icur_after;
  } cases[] = {
      {3, "", 3},   {3, "<HOME>", 5}, {3, "<END>", 1},    {3, "a", 5}, {3, "A", 5},
      {3, "s", 1},  {3, "S", 1},      {3, "d", 5},        {3, "f", 1}, {5, "sS", 1},
      {1, "aA", 5}, {3, "6789", 3},   {3, "<F6><F9>", 3},
  };
  for (const auto& c : cases) {
    const Shown s = show(c.icur, std::string(c.keys) + "<ENTER>");
    EXPECT_TRUE(s.returned) << c.keys;
    EXPECT_EQ(s.icur, c.icur_after) << c.keys;
    EXPECT_EQ(s.grid[0].substr(0, 24), label(1, 1)) << c.keys;
    EXPECT_EQ(s.grid[10].substr(27, 24), label(5, 5)) << c.keys;
    EXPECT_EQ(s.grid[10].substr(54), std::string(26, ' ')) << c.keys;
    EXPECT_EQ(s.grid[20], std::string(80, ' ')) << c.keys;
  }
  // Three spectra: HOME would put the cursor at 5, END at -1.
  TempDir three;
  testing::run_description(three.path(), "points 128\nseries b#.spk 9000 1 3\n");
  ps_ = testing::read_state(three.path());
  ASSERT_EQ(ps_->store.NSPEC, 3);
  ps_->YSCALE = 0.05f;
  EXPECT_EQ(show(2, "<HOME><ENTER>").icur, 3);
  EXPECT_EQ(show(2, "<END><ESC>").icur, 1);
}

// Pixel rows of the window coordinate y on this screen: y = -0.1 .. 3.3 YRANGE over the
// whole picture, upward.
double row_of(double y, double yrange, int height) {
  return height - (y + 0.1 * yrange) * height / (3.4 * yrange);
}

TEST_F(InterferogramsTest, TracesStayInTheirBandsAndShowTheCutoffs) {
  // Records with a strong drift, so that much of each trace is held at its band's bottom
  // (the tops lie under the label rows).
  testing::run_description(dir_.path(),
                           "points 1024\nnoise 30 5\ndrift -300000 3\n"
                           "line 9001.1 3000 40 1\nseries a##.spk 9000 0.25 9\n");
  restart();
  ps_->YSCALE = 0.002f;  // 0.1 mV: the drift of 0.3 mV runs out of the band
  ps_->store.NSKB = 200;
  ps_->store.NSKE = 300;
  const Shown s = show(5, "<ENTER>");
  const int W = 800, H = 540;
  const double yr = 50 * 0.002f;
  const double tmax = 1024 * 1e-8;
  // Every drawn pixel outside the text rows (18 pixels each) lies in its cell's box: the record's
  // time span across, y0 +- YRANGE/2 up and down.
  int counted[3][3] = {};
  for (int y = 18; y < H - 18; ++y) {
    if (y / 18 == 10 || y / 18 == 20) continue;  // the label rows 11 and 21
    for (int x = 0; x < W; ++x) {
      const int c = s.pixels[static_cast<size_t>(y) * W + x];
      if (c == 1) continue;
      ASSERT_TRUE(c == 12 || c == 15) << x << "," << y << " colour " << c;
      const int col = static_cast<int>(x * 3.1 * tmax / W / (1.05 * tmax));
      ASSERT_LT(col, 3) << x;
      bool in_band = false;
      for (int row = 0; row < 3; ++row) {
        const double y0 = 0.5 * yr + (2 - row) * 1.1 * yr;
        if (y >= row_of(y0 + 0.5 * yr, yr, H) - 1 && y <= row_of(y0 - 0.5 * yr, yr, H) + 1) {
          in_band = true;
          ++counted[row][col];
        }
      }
      ASSERT_TRUE(in_band) << x << "," << y;
    }
  }
  for (auto& r : counted) {
    for (int n : r) EXPECT_GT(n, 100);
  }
  // Red before point 200 and after point 724, white between: pixel columns of points
  // 100, 500 and 900 of the first cell.
  auto column = [&](int point) {
    std::vector<int> colours;
    const int x = static_cast<int>(std::lround(point * 1e-8 * W / (3.1 * tmax)));
    const int top = static_cast<int>(row_of(0.5 * yr + 2.2 * yr + 0.5 * yr, yr, H)) - 1;
    const int bottom = static_cast<int>(row_of(0.5 * yr + 2.2 * yr - 0.5 * yr, yr, H)) + 1;
    for (int y = std::max(top, 18); y <= bottom; ++y) {
      const int c = s.pixels[static_cast<size_t>(y) * W + x];
      if (c != 1) colours.push_back(c);
    }
    std::sort(colours.begin(), colours.end());
    colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
    return colours;
  };
  EXPECT_EQ(column(100), std::vector<int>{12});
  EXPECT_EQ(column(500), std::vector<int>{15});
  EXPECT_EQ(column(900), std::vector<int>{12});
}

TEST_F(InterferogramsTest, NoScaleOrNoDurationDrawsLabelsOnly) {
  load(12);
  for (int which = 0; which < 2; ++which) {
    restart();
    if (which == 0) {
      ps_->YSCALE = 0;
    } else {
      for (int s = 1; s <= ps_->store.NSPEC; ++s) ps_->store.XSTEPK[s] = 0;
    }
    const Shown s = show(6, "sZW<ENTER>");
    EXPECT_TRUE(s.returned);
    EXPECT_EQ(s.icur, 7);
    EXPECT_EQ(s.grid[0].substr(0, 24), label(1, 3));
    // Nothing drawn between the label rows but the background.
    for (int y = 20; y < 180; ++y) {
      for (int x = 0; x < 800; ++x) ASSERT_EQ(s.pixels[static_cast<size_t>(y) * 800 + x], 1);
    }
  }
}

TEST_F(InterferogramsTest, SharedScaleAndTheSummaryRange) {
  load(12);
  const float y0 = ps_->YSCALE;
  show(6, "Z<ENTER>");
  EXPECT_EQ(ps_->YSCALE, y0 * 1.1f * 1.364f);
  show(6, "W<ENTER>");
  EXPECT_FLOAT_EQ(ps_->YSCALE, y0);
  show(6, "zzw<ENTER>");
  EXPECT_FLOAT_EQ(ps_->YSCALE, y0 * 1.1f);

  // From the Summary screen: the range made here is the Summary's range.
  restart();
  auto summary = [&](const std::string& keys) {
    std::string err;
    auto backend = make_headless_backend(keys, dir_.path(), &err);
    EXPECT_TRUE(backend) << err;
    Display d(*backend, WindowConfig{});
    EXPECT_THROW(SUMMAR(*ps_, d, 1, dir_.path()), ProgramEnd);
    return d.grid();
  };
  std::vector<std::string> grid = summary("IZ<ENTER>");
  const float zoomed = ps_->summary.YSCALE0 * 1.1f * 1.364f;
  EXPECT_EQ(ps_->YSCALE, zoomed);
  char range[32];
  std::snprintf(range, sizeof range, "Yrange /mV:%8.2f", 50.0 * zoomed);
  EXPECT_NE(grid[29].find(range), std::string::npos) << grid[29];
  EXPECT_NE(grid[0].find(ps_->store.FILNAM[7]), std::string::npos);  // cursor unchanged
  EXPECT_EQ(ps_->summary.ICUR, 7);
}

TEST_F(InterferogramsTest, SummaryWindowFollowsTheCursor) {
  load(12);
  // Zoomed in around position 7 (9001.5 MHz), then the last page: cursor 8, 9001.75 MHz,
  // outside the window, which keeps its width and is centred there.
  std::string err;
  auto run = [&](const std::string& keys) {
    auto backend = make_headless_backend(keys, dir_.path(), &err);
    ASSERT_TRUE(backend) << err;
    Display d(*backend, WindowConfig{});
    EXPECT_THROW(SUMMAR(*ps_, d, 1, dir_.path()), ProgramEnd);
  };
  run("EEEE");
  const SummaryView& v = ps_->summary;
  const float D = static_cast<float>(v.FRIGHT - v.FLEFT);
  const double left = v.FLEFT, right = v.FRIGHT;
  // A cursor that stays inside the window leaves the window where it is.
  run("I<ENTER>");
  EXPECT_EQ(v.FLEFT, left);
  EXPECT_EQ(v.FRIGHT, right);
  ASSERT_GT(ps_->store.FPUMP[8], v.FRIGHT);
  run("I<END><ENTER>");
  EXPECT_EQ(v.ICUR, 8);
  EXPECT_EQ(v.FCUR, ps_->store.FPUMP[8]);
  EXPECT_EQ(v.FLEFT, v.FCUR - static_cast<double>(D) / 2);
  EXPECT_EQ(v.FRIGHT, v.FCUR + static_cast<double>(D) / 2);
}

TEST_F(InterferogramsTest, OpeningACellMarksItsLabel) {
  load(12);
  const Shown s = show(6, "3<ESC><ENTER>");
  EXPECT_TRUE(s.returned);
  // Cell 3 of the page 2..10 is position 4.
  for (int q = 1; q <= 12; ++q) EXPECT_EQ(ps_->store.ICOLK[q], q == 4 ? 11 : 15) << q;
  // Its label is drawn in colour 11 (row 1, columns 55..79), the others in 15.
  auto has = [&](int c1, int c2, int colour) {
    for (int y = 0; y < 18; ++y) {
      for (int x = (c1 - 1) * 10; x < c2 * 10; ++x) {
        if (s.pixels[static_cast<size_t>(y) * 800 + x] == colour) return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(has(55, 79, 11));
  EXPECT_FALSE(has(55, 79, 15));
  EXPECT_TRUE(has(28, 52, 15));
  EXPECT_FALSE(has(28, 52, 11));
  // The FFT screen was given that spectrum's steps.
  EXPECT_EQ(ps_->store.XSTEP, ps_->store.XSTEPK[ps_->store.INDX[4]]);
}

TEST_F(InterferogramsTest, ParametersHelpAndExitQuestion) {
  load(12);
  // The parameter display waits for ENTER only, then the page comes back.
  Shown s = show(6, "<F3>x<ENTER>");
  EXPECT_EQ(s.status, 3);
  EXPECT_EQ(s.grid[0].substr(0, 24), label(1, 2));
  s = show(6, "<F3>x");
  EXPECT_EQ(s.status, 3);
  EXPECT_EQ(s.grid[3].substr(17), "Spectral file:  " + ps_->store.FILNAM[4] +
                                      std::string(80 - 33 - ps_->store.FILNAM[4].size(), ' '));
  s = show(6, "Hx");
  EXPECT_EQ(s.grid[1].substr(0, 49), "_____I N T E R F E R O G R A M S  screen commands");
  EXPECT_EQ(s.grid[12].substr(0, 61),
            "         <F1> to <F9> - display parameters of spectrum 1 to 9");
  EXPECT_EQ(s.grid[16].substr(0, 48), "       click a record - open its spectrum (1..9)");
  EXPECT_EQ(s.grid[17].substr(0, 47), " right click a record - its parameters (F1..F9)");
  EXPECT_EQ(s.grid[20].substr(0, 51), "               Press ENTER to exit this HELP screen");
  s = show(6, "H<ENTER>");
  EXPECT_EQ(s.grid[0].substr(0, 24), label(1, 2));

  // Q: N, n, Q and q go back; other keys leave the question up; Y ends the program.
  s = show(6, "Qx");
  EXPECT_EQ(s.grid[0].substr(0, 38), " ARE YOU SURE YOU WANT TO EXIT (Y/N) ?");
  for (const char* back : {"N", "n", "Q", "q"}) {
    s = show(6, std::string("Qx") + back);
    EXPECT_EQ(s.status, 3) << back;
    EXPECT_EQ(s.grid[0].substr(0, 24), label(1, 2)) << back;
  }
  s = show(6, "QxY");
  EXPECT_FALSE(s.returned);
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(show(6, "Qy").status, 0);
}

}  // namespace
}  // namespace torve
