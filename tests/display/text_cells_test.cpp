// The text grid in any configured typeface, checked on snapshot pixels: every printable
// character lands whole in its cell, the default monospaced face keeps the look it had,
// the attribute codes pick weight and slant, and every text colour reads on the grey.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ranges>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "display/display.hpp"
#include "display/png_writer.hpp"
#include "display/vector_backend.hpp"
#include "support/contrast.hpp"

namespace torve {
namespace {

using testing::VectorBackend;
using Ink = std::set<std::pair<int, int>>;

constexpr uint32_t kGreyRgb = 0xAAAAAA;

WindowConfig config(int w, int h, bool requested, const char* face, uint32_t attrs) {
  WindowConfig c;
  c.width = w;
  c.height = h;
  c.font_requested = requested;
  c.typeface = face;
  c.attributes = attrs;
  return c;
}

// The picture as a snapshot shows it: written as PNG, read back as RGB.
struct Snapshot {
  int w = 0, h = 0;
  std::vector<uint32_t> rgb;
  uint32_t at(int x, int y) const { return rgb[static_cast<size_t>(y) * w + x]; }
};

Snapshot snapshot(const Display& d) {
  const std::string path = (std::filesystem::path(::testing::TempDir()) /
                            ("torve_cells_" + std::to_string(getpid()) + ".png"))
                               .string();
  Snapshot s;
  std::string err;
  EXPECT_TRUE(write_png(path, d.canvas(), &err)) << err;
  EXPECT_TRUE(read_png_rgb(path, &s.w, &s.h, &s.rgb, &err)) << err;
  std::filesystem::remove(path);
  return s;
}

// Pixels of a cell that are not the grey background, relative to the cell's corner.
Ink cell_ink(const Display& d, const Snapshot& s, int row, int col) {
  Ink ink;
  for (int y = d.row_top(row); y <= d.row_bottom(row); ++y)
    for (int x = d.col_left(col); x <= d.col_right(col); ++x)
      if (s.at(x, y) != kGreyRgb) ink.emplace(x - d.col_left(col), y - d.row_top(row));
  return ink;
}

// The whole glyph drawn by the font on a free canvas, pen at (50, 50) with the baseline
// at 50 + ascent.
Ink free_glyph(const Font& f, char ch) {
  Canvas c(200, 200);
  c.clear_all(7);
  f.draw(c, 50, 50, std::string(1, ch), 0);
  Ink ink;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x)
      if (c.at(x, y) != 7) ink.emplace(x, y);
  return ink;
}

Ink moved_to_origin(const Ink& ink) {
  if (ink.empty()) return ink;
  int x0 = ink.begin()->first, y0 = ink.begin()->second;
  for (auto [x, y] : ink) {
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
  }
  Ink out;
  for (auto [x, y] : ink) out.emplace(x - x0, y - y0);
  return out;
}

// Writes the printable characters (33..126) into consecutive cells from (row, col); the
// console continues on the next row. Returns the cell of each character.
std::vector<std::pair<int, int>> write_printables(Display& d, int row, int col) {
  std::vector<std::pair<int, int>> cells;
  d.WTXPOS(row, col);
  for (int ch = 33; ch <= 126; ++ch) {
    if (d.text_col() > Display::kNCols) {
      cells.emplace_back(d.text_row() + 1, 1);
    } else {
      cells.emplace_back(d.text_row(), d.text_col());
    }
    d.write(std::string(1, static_cast<char>(ch)));
  }
  return cells;
}

struct Configured {
  const char* label;
  int w, h;
  bool requested;
  const char* face;
  uint32_t attrs;
};

const Configured kSetups[] = {
    {"default face, 800 x 540", 800, 540, false, "Courier New", 0},
    {"default face, 1024 x 700", 1024, 700, true, "Courier New", 0},
    {"Arial with codes 3 and 7, 1024 x 700", 1024, 700, true, "Arial", 0x101},
    {"Arial, 800 x 540", 800, 540, true, "Arial", 0},
    {"Times New Roman, 1024 x 700", 1024, 700, true, "Times New Roman", 0},
    {"Courier New bold italic, 1024 x 700", 1024, 700, true, "Courier New", 0x6},
};

TEST(TextCells, EveryPrintableCharacterLiesWholeInsideItsCell) {
  for (const Configured& s : kSetups) {
    SCOPED_TRACE(s.label);
    VectorBackend b;
    Display d(b, config(s.w, s.h, s.requested, s.face, s.attrs));
    ASSERT_TRUE(d.text_font());
    // Twice, one column apart, on rows of both heights: every character meets cells of
    // both widths.
    std::vector<std::pair<int, int>> cells = write_printables(d, 1, 1);
    const std::vector<std::pair<int, int>> more = write_printables(d, 3, 2);
    cells.insert(cells.end(), more.begin(), more.end());
    const Snapshot snap = snapshot(d);
    for (size_t i = 0; i < cells.size(); ++i) {
      const char ch = static_cast<char>(33 + i % 94);
      const auto [row, col] = cells[i];
      const Ink in_cell = cell_ink(d, snap, row, col);
      const Ink whole = free_glyph(*d.text_font(), ch);
      ASSERT_FALSE(whole.empty()) << ch;
      // Nothing cut off: the cell shows every pixel of the glyph, and nothing else.
      EXPECT_EQ(moved_to_origin(in_cell), moved_to_origin(whole))
          << "'" << ch << "' in cell " << row << "," << col << ": " << in_cell.size() << " of "
          << whole.size() << " pixels";
    }
  }
}

TEST(TextCells, DefaultFaceKeepsItsSizeAndPlace) {
  // The default face at the size a cell asks for (height and average width of the cell),
  // each glyph centred on its advance and the font's height centred in the cell: pixel
  // for pixel as the grid has always drawn it.
  for (const Configured& s : {kSetups[0], kSetups[1]}) {
    SCOPED_TRACE(s.label);
    VectorBackend b;
    Display d(b, config(s.w, s.h, s.requested, s.face, s.attrs));
    FontRequest req;
    req.typeface = "Courier New";
    req.height = s.h / Display::kNRows;
    req.width = s.w / Display::kNCols;
    std::string err;
    const std::unique_ptr<Font> plain = Font::open(req, &err);
    ASSERT_TRUE(plain) << err;
    const std::vector<std::pair<int, int>> cells = write_printables(d, 2, 3);
    const Snapshot snap = snapshot(d);
    for (size_t i = 0; i < cells.size(); ++i) {
      const char ch = static_cast<char>(33 + i);
      const auto [row, col] = cells[i];
      const int cw = d.col_right(col) - d.col_left(col) + 1;
      const int chh = d.row_bottom(row) - d.row_top(row) + 1;
      const int pen = (cw - plain->text_width(std::string(1, ch))) / 2;
      const int drop = (chh - plain->height()) / 2;
      Ink want;
      for (auto [x, y] : free_glyph(*plain, ch)) want.emplace(x - 50 + pen, y - 50 + drop);
      EXPECT_EQ(cell_ink(d, snap, row, col), want) << "'" << ch << "'";
    }
  }
}

TEST(TextCells, ProportionalFaceKeepsItsProportions) {
  // The size comes from the widest glyph: "W" and "@" nearly fill a cell, "i" and "."
  // stand narrow in the middle of theirs, and an upper-case letter is taller than wide
  // only as the typeface draws it (Arial's "H" is about as wide as 0.7 of its height).
  VectorBackend b;
  Display d(b, config(1024, 700, true, "Arial", 0));
  d.WTXPOS(2, 1);
  d.write("W@i.H");
  const Snapshot snap = snapshot(d);
  auto box = [&](int col) {
    const Ink ink = cell_ink(d, snap, 2, col);
    EXPECT_FALSE(ink.empty()) << col;
    if (ink.empty()) return std::array<int, 4>{};
    const auto [x1, x2] = std::ranges::minmax(ink | std::views::keys);
    const auto [y1, y2] = std::ranges::minmax(ink | std::views::values);
    return std::array<int, 4>{x1, y1, x2, y2};
  };
  const int cw = d.col_right(1) - d.col_left(1) + 1;
  const auto w = box(1), at = box(2), i = box(3), dot = box(4), h = box(5);
  EXPECT_GE(std::max(w[2] - w[0], at[2] - at[0]) + 1, cw - 2);
  for (const auto& narrow : {i, dot}) {
    const int left = narrow[0], right = cw - 1 - narrow[2];
    EXPECT_LE(std::abs(left - right), 1) << left << " " << right;
  }
  const double aspect = double(h[2] - h[0] + 1) / (h[3] - h[1] + 1);
  EXPECT_NEAR(aspect, 0.75, 0.15);
}

TEST(FontAttributes, CodesSelectWeightAndSlant) {
  struct Case {
    uint32_t fntatt;
    int weight;
    bool italic;
  } cases[] = {
      {0, 0, false},
      {0x101, 100, false},  // codes 3 and 7
      {0x300, 300, false},  // code 9: light
      {0x700, 700, false},  // codes 9 and 10: bold
      {0xF00, 900, false},  // past 9 counts as 900
      {0x4, 700, false},    // code 4: bold
      {0x104, 100, false},  // a weight given wins over code 4
      {0x2, 0, true},       // code 2: italic
      {0x80000000u | 0x1 | 0x10 | 0x20 | 0x1000 | 0x2000 | 0xFF000, 0, false},  // nothing
  };
  for (const Case& c : cases) {
    FontRequest r;
    apply_font_attributes(c.fntatt, &r);
    EXPECT_EQ(r.weight, c.weight) << std::hex << c.fntatt;
    EXPECT_EQ(r.italic, c.italic) << std::hex << c.fntatt;
    EXPECT_FALSE(r.bold) << std::hex << c.fntatt;
    EXPECT_FALSE(r.underline) << std::hex << c.fntatt;
  }
}

TEST(FontAttributes, TheTextFaceShowsThem) {
  auto picture = [](const char* face, uint32_t attrs) {
    VectorBackend b;
    Display d(b, config(1024, 700, true, face, attrs));
    d.WTXPOS(2, 1);
    d.write("Hamburgefonstiv 0123");
    std::vector<uint8_t> cells;
    for (int y = d.row_top(2); y <= d.row_bottom(2); ++y)
      for (int x = 0; x < d.WIDTH(); ++x) cells.push_back(d.canvas().at(x, y));
    return cells;
  };
  auto inked = [](const std::vector<uint8_t>& p) {
    return std::count_if(p.begin(), p.end(), [](uint8_t c) { return c != 7; });
  };
  const auto plain = picture("Courier New", 0);
  const auto bold = picture("Courier New", 0x4);
  const auto italic = picture("Courier New", 0x2);
  EXPECT_GT(inked(bold), inked(plain) * 6 / 5);
  EXPECT_NE(italic, plain);
  // Bits that select nothing leave the picture as it is; so does a weight the typeface
  // does not have (Liberation Sans, which stands for Arial, has no thin face).
  EXPECT_EQ(picture("Courier New", 0x1 | 0x10 | 0x2000), plain);
  EXPECT_EQ(picture("Arial", 0x101), picture("Arial", 0));
}

TEST(TextInks, EveryTextColourReadsOnTheGrey) {
  VectorBackend b;
  Display d(b, config(800, 540, false, "Courier New", 0));
  // Grid text in every colour on the grey, and the same as graphics text (WGTEXT).
  for (int c = 0; c < 16; ++c) {
    if (c == 7) continue;  // grey on grey stays invisible
    d.WBKCOL(7);
    d.WTXCOL(c);
    d.WTXPOS(c + 1, 1);
    d.write("MWg#Hz");
    d.WFONT("t'Arial'h18w9e");
    d.WGRCOL(c);
    d.WMOVE(400, d.row_top(c + 1));
    d.WGTEXT("MWg#Hz");
  }
  const Snapshot snap = snapshot(d);
  for (int c = 0; c < 16; ++c) {
    if (c == 7) continue;
    for (auto [x1, x2] : {std::pair{0, 60}, std::pair{400, 500}}) {
      std::set<uint32_t> colours;
      for (int y = d.row_top(c + 1); y <= d.row_bottom(c + 1); ++y)
        for (int x = x1; x <= x2; ++x)
          if (snap.at(x, y) != kGreyRgb) colours.insert(snap.at(x, y));
      ASSERT_EQ(colours.size(), 1u) << "colour " << c << " at x " << x1;
      EXPECT_GE(testing::contrast_ratio(*colours.begin(), kGreyRgb), 3.0)
          << "colour " << c << " at x " << x1 << std::hex << ": " << *colours.begin();
    }
  }
}

TEST(TextInks, PlotColoursAndOtherBackgroundsKeepTheStandardPalette) {
  VectorBackend b;
  Display d(b, config(800, 540, false, "Courier New", 0));
  // Lines in every colour on the blue plot area, text on a red and on a blue background.
  d.WVIEWP(0, 100, 799, 400);
  d.WBKCOL(1);
  d.WCLEAR(1);
  for (int c = 0; c < 16; ++c) {
    d.WGRCOL(c);
    d.WMOVE(10 + 20 * c, 10);
    d.WLINE(10 + 20 * c, 200);
  }
  d.WVIEWP(0, 0, 799, 539);
  d.WBKCOL(12);
  d.WTXCOL(15);
  d.WTXPOS(1, 1);
  d.write("***** ERROR");
  d.WBKCOL(1);
  d.WTXCOL(12);
  d.WTXPOS(2, 1);
  d.write("MWMW");
  const Snapshot snap = snapshot(d);
  // The standard 16 colours, as 0xRRGGBB.
  const uint32_t standard[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                 0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  for (int c = 0; c < 16; ++c) EXPECT_EQ(snap.at(10 + 20 * c, 200), standard[c]) << c;
  std::set<uint32_t> error_row, blue_row;
  for (int y = d.row_top(1); y <= d.row_bottom(1); ++y)
    for (int x = d.col_left(1); x <= d.col_right(11); ++x) error_row.insert(snap.at(x, y));
  for (int y = d.row_top(2); y <= d.row_bottom(2); ++y)
    for (int x = d.col_left(1); x <= d.col_right(4); ++x) blue_row.insert(snap.at(x, y));
  EXPECT_EQ(error_row, (std::set<uint32_t>{0xFF5555, 0xFFFFFF}));
  EXPECT_EQ(blue_row, (std::set<uint32_t>{0x0000AA, 0xFF5555}));
}

}  // namespace
}  // namespace torve
