/*
 * Exercises Display through a VectorBackend that supplies key bytes from a list and records what
 * Display does with it: tones, presents, how many bytes were read, and an on_wait callback run at
 * each key wait. The tests check the 30 by 80 text grid's pixel geometry, character height, text
 * drawing, wrapping and scrolling, line editing in read_line and read_answer, clearing, INKEY
 * decoding and its log, fonts, beeps and the directory calls. Pixels are checked as colour sets
 * over rectangles from colours_in, or as one cell's pixels from cell_pixels.
 */
#include "display/display.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "display/vector_backend.hpp"

namespace torve {
namespace {

using testing::keys;
using testing::VectorBackend;

// The default 800 by 540 gives cells of exactly 10 by 18 pixels, which several tests rely on for
// their pixel coordinates.
WindowConfig config(int w = 800, int h = 540) {
  WindowConfig c;
  c.width = w;
  c.height = h;
  return c;
}

// Colours found in an absolute pixel rectangle (inclusive).
std::set<int> colours_in(const Canvas& c, int x1, int y1, int x2, int y2) {
  std::set<int> s;
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) s.insert(c.at(x, y));
  }
  return s;
}

// Returns one text cell's pixels, top to bottom and left to right, with row and column counted
// from 1. Cells can be compared before and after a scroll this way.
std::vector<uint8_t> cell_pixels(const Display& d, int row, int col) {
  std::vector<uint8_t> p;
  for (int y = d.row_top(row); y <= d.row_bottom(row); ++y) {
    for (int x = d.col_left(col); x <= d.col_right(col); ++x) p.push_back(d.canvas().at(x, y));
  }
  return p;
}

TEST(DisplayGeometry, TextCellsTileTheDrawingArea) {
  // 1001 by 601 does not divide evenly, so rows and columns differ in size. For example, row 30
  // runs from floor(29 * 601 / 30) = 580 to 600.
  const int sizes[][2] = {{800, 540}, {1024, 700}, {640, 480}, {1001, 601}};
  for (const auto& s : sizes) {
    VectorBackend b;
    Display d(b, config(s[0], s[1]));
    EXPECT_EQ(d.XMAX(), s[0] - 1);
    EXPECT_EQ(d.YMAX(), s[1] - 1);
    EXPECT_EQ(d.row_top(1), 0);
    EXPECT_EQ(d.row_bottom(30), s[1] - 1);
    EXPECT_EQ(d.col_left(1), 0);
    EXPECT_EQ(d.col_right(80), s[0] - 1);
    for (int r = 1; r <= 30; ++r) {
      // floor((r-1)*H/30) .. floor(r*H/30)-1, computed in double here.
      EXPECT_EQ(d.row_top(r), static_cast<int>(std::floor((r - 1) * double(s[1]) / 30.0)));
      EXPECT_EQ(d.row_bottom(r), static_cast<int>(std::floor(r * double(s[1]) / 30.0)) - 1);
    }
    for (int c = 1; c <= 80; ++c) {
      EXPECT_EQ(d.col_left(c), static_cast<int>(std::floor((c - 1) * double(s[0]) / 80.0)));
      EXPECT_EQ(d.col_right(c), static_cast<int>(std::floor(c * double(s[0]) / 80.0)) - 1);
    }
  }
}

// (HEIGHT-1)/30 is rounded to the nearest integer, with halves away from zero, and then one is
// added.
TEST(DisplayGeometry, CharacterHeightRoundsHalvesAwayFromZero) {
  struct Case {
    int height, chrhgt;
  };
  // NINT((HEIGHT-1)/30)+1: 539/30 = 17.97 -> 19; 699/30 = 23.3 -> 24;
  // 466/30 = 15.53 -> 17; 451/30 = 15.03 -> 16; 435/30 = 14.5 exactly -> 15 + 1 = 16.
  const Case cases[] = {{540, 19}, {700, 24}, {467, 17}, {452, 16}, {436, 16}};
  for (const Case& c : cases) {
    VectorBackend b;
    Display d(b, config(800, c.height));
    EXPECT_EQ(d.CHRHGT(), c.chrhgt) << c.height;
  }
}

TEST(DisplayText, TextFillsItsCellAndLeavesTheRestAlone) {
  VectorBackend b;
  Display d(b, config());
  // Clearing with background 7 and then switching to background 1 leaves the untouched cells at 7.
  // This separates what the text write painted from everything else.
  d.WBKCOL(7);
  d.WCLEAR(0);
  d.WTXCOL(12);
  d.WBKCOL(1);
  // WTXPOS takes (row, column) from 1, while grid() is indexed from 0, hence grid()[3].substr(9,
  // 2). The two characters move the position from column 10 to 12.
  d.WTXPOS(4, 10);
  d.WTXOUT("M ");
  EXPECT_EQ(d.grid()[3].substr(9, 2), "M ");
  EXPECT_EQ(d.text_row(), 4);
  EXPECT_EQ(d.text_col(), 12);
  // The glyph cell holds text and background colour only, and some of each.
  EXPECT_EQ(colours_in(d.canvas(), d.col_left(10), d.row_top(4), d.col_right(10), d.row_bottom(4)),
            (std::set<int>{1, 12}));
  // The blank cell is background only; its neighbours are untouched.
  EXPECT_EQ(colours_in(d.canvas(), d.col_left(11), d.row_top(4), d.col_right(11), d.row_bottom(4)),
            std::set<int>{1});
  // The cell left of the text and the row below it must keep the cleared colour 7.
  EXPECT_EQ(colours_in(d.canvas(), d.col_left(9), d.row_top(4), d.col_right(9), d.row_bottom(5)),
            std::set<int>{7});
  EXPECT_EQ(colours_in(d.canvas(), d.col_left(10), d.row_top(5), d.col_right(12), d.row_bottom(5)),
            std::set<int>{7});
}

// The viewport does not cover cell (1,1), and mode 4 is the exclusive-or mode. Text output must
// ignore both. The expected set {0, 7} shows that the background left by the default WCLEAR is 7.
TEST(DisplayText, TextIgnoresTheGraphicsViewportAndExclusiveOr) {
  VectorBackend b;
  Display d(b, config());
  d.WCLEAR(0);
  d.WVIEWP(100, 100, 200, 200);
  d.WWMODE(4);
  d.WTXCOL(0);
  d.WTXPOS(1, 1);
  d.WTXOUT("W");
  d.WTXPOS(1, 1);
  d.WTXOUT("W");  // written twice: still there, not erased as exclusive-or would
  EXPECT_EQ(colours_in(d.canvas(), d.col_left(1), d.row_top(1), d.col_right(1), d.row_bottom(1)),
            (std::set<int>{0, 7}));
}

TEST(DisplayText, ConsoleLinesWrapPastColumn80AndScrollPastRow30) {
  VectorBackend b;
  Display d(b, config());
  d.WCLEAR(0);
  // Five characters from column 78 fill columns 78 to 80 and wrap to columns 1 and 2 of row 6.
  d.WTXPOS(5, 78);
  d.write("ABCDE");
  EXPECT_EQ(d.grid()[4].substr(77), "ABC");
  EXPECT_EQ(d.grid()[5].substr(0, 2), "DE");
  // The newline moves to row 7, column 1, so 'x' lands in grid()[6][0].
  d.write("\nx");
  EXPECT_EQ(d.text_row(), 7);
  EXPECT_EQ(d.grid()[6][0], 'x');

  // A full row on the last row does not scroll until more text follows.
  d.WTXPOS(30, 1);
  // After 80 characters on row 30 the position sits past column 80. Only the next character, 'q',
  // causes the wrap and the scroll, leaving the position at row 30, column 2.
  d.write(std::string(80, 'z'));
  EXPECT_EQ(d.grid()[29], std::string(80, 'z'));
  EXPECT_EQ(d.grid()[4].substr(77), "ABC");
  d.write("q");
  EXPECT_EQ(d.grid()[28], std::string(80, 'z'));
  EXPECT_EQ(d.grid()[29], "q" + std::string(79, ' '));
  EXPECT_EQ(d.grid()[3].substr(77), "ABC");  // everything moved up one row
  EXPECT_EQ(d.text_row(), 30);
  EXPECT_EQ(d.text_col(), 2);
}

TEST(DisplayText, ScrollingMovesPixelsWithTheText) {
  VectorBackend b;
  Display d(b, config());  // 540 pixels: every row 18 pixels high
  d.WCLEAR(0);
  // No newline follows L30, so the screen is exactly full and nothing scrolls until the final
  // write("\n").
  for (int i = 1; i <= 30; ++i) {
    char line[16];
    std::snprintf(line, sizeof line, "L%02d", i);
    d.write(line);
    if (i < 30) d.write("\n");
  }
  // These are cell snapshots of the '0' in "L02" (row 2) and in "L30" (row 30), taken before the
  // scroll. After it they must reappear one row higher.
  const std::vector<uint8_t> row2 = cell_pixels(d, 2, 2);
  const std::vector<uint8_t> row30 = cell_pixels(d, 30, 3);
  d.write("\n");
  EXPECT_EQ(d.grid()[0].substr(0, 3), "L02");
  EXPECT_EQ(d.grid()[28].substr(0, 3), "L30");
  EXPECT_EQ(d.grid()[29], std::string(80, ' '));
  EXPECT_EQ(cell_pixels(d, 1, 2), row2);
  EXPECT_EQ(cell_pixels(d, 29, 3), row30);
  // The new bottom row is empty text, and its whole pixel strip is background 7.
  EXPECT_EQ(colours_in(d.canvas(), 0, d.row_top(30), d.XMAX(), d.YMAX()), std::set<int>{7});
}

TEST(DisplayText, ReadLineEchoesEditsWithBackspaceAndIgnoresExtendedKeys) {
  // a b BS c HOME(224,71) F1(0,59) ENTER
  VectorBackend b({'a', 'b', 8, 'c', 224, 71, 0, 59, 13});
  Display d(b, config());
  d.WCLEAR(0);
  d.WTXPOS(10, 5);
  d.write("N?");
  // BS erases 'b', so the answer is "ac". Home and F1 each arrive as two bytes and are dropped.
  EXPECT_EQ(d.read_line(), "ac");
  // The prompt "N?" fills columns 5 and 6, 'a' is in 7 and 'c' in 8 (where 'b' was). Column 9,
  // where the cursor waited, is blank.
  EXPECT_EQ(d.grid()[9].substr(4, 6), "N?ac  ");
  EXPECT_EQ(d.text_row(), 11);
  EXPECT_EQ(d.text_col(), 1);
  // The erased cell is background again, with no trace of the cursor.
  EXPECT_EQ(colours_in(d.canvas(), d.col_left(9), d.row_top(10), d.col_right(9), d.row_bottom(10)),
            std::set<int>{7});
}

TEST(DisplayText, ReadLineBackspaceOnEmptyAnswerKeepsThePrompt) {
  // Two BS with nothing typed erase nothing, so "Q:" survives and '7' goes to column 3.
  VectorBackend b({8, 8, '7', 13});
  Display d(b, config());
  d.WTXPOS(3, 1);
  d.write("Q:");
  EXPECT_EQ(d.read_line(), "7");
  EXPECT_EQ(d.grid()[2].substr(0, 4), "Q:7 ");
}

TEST(DisplayText, EscGivesUpAnAnswerButNotALine) {
  // An answer: ESC ends it at once, with nothing read; the next answer reads normally.
  VectorBackend b({'1', '2', 27, '5', 13});
  Display d(b, config());
  d.WTXPOS(4, 1);
  std::string line = "unchanged";
  // read_answer returns false on ESC and empties the output string even though "12" had been
  // typed.
  EXPECT_FALSE(d.read_answer(&line));
  EXPECT_EQ(line, "");
  EXPECT_EQ(d.text_row(), 5);  // the line end is echoed as after ENTER
  EXPECT_TRUE(d.read_answer(&line));
  EXPECT_EQ(line, "5");
  // A line (a wait for ENTER) ignores ESC like any key that does not edit.
  VectorBackend b2({'a', 27, 'b', 13});
  Display d2(b2, config());
  EXPECT_EQ(d2.read_line(), "ab");
  // next counts the bytes taken, so all four were read, ESC included, and ESC did not end the
  // line.
  EXPECT_EQ(b2.next, 4u);
}

TEST(DisplayText, CursorShowsWhileWaitingAndNeverStaysInThePicture) {
  VectorBackend b({'x', 13});
  Display d(b, config());
  d.WCLEAR(0);
  d.WTXPOS(2, 1);
  d.write("Prompt");
  std::vector<std::vector<uint8_t>> seen;
  // Two keys mean two waits. Each wait's canvas is captured to show what the user saw at that
  // moment.
  b.on_wait = [&](const Display& dd) { seen.push_back(dd.canvas().pixels()); };
  const std::vector<uint8_t> before = d.canvas().pixels();
  d.read_line();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NE(seen[0], before) << "a cursor is visible while the answer is typed";
  // Without the cursor the final picture equals the same text written directly.
  VectorBackend b2;
  Display plain(b2, config());
  plain.WCLEAR(0);
  plain.WTXPOS(2, 1);
  plain.write("Promptx");
  // The pixels after read_line must match a plain write of "Promptx", so the cursor leaves no
  // pixels behind.
  EXPECT_EQ(d.canvas().pixels(), plain.canvas().pixels());
}

TEST(DisplayClear, ClearsAreaOrViewportAndTheCellsItCovers) {
  VectorBackend b;
  Display d(b, config());  // cells 10 x 18 pixels
  d.WCLEAR(0);
  for (int r = 1; r <= 30; ++r) {
    d.WTXPOS(r, 1);
    d.WTXOUT(std::string(80, '#'));
  }
  d.WBKCOL(1);
  // 100 = col_left(11) = 10 * 10, 299 = col_right(30) = 30 * 10 - 1, 36 = row_top(3) = 2 * 18 and
  // 89 = row_bottom(5) = 5 * 18 - 1.
  d.WVIEWP(100, 36, 299, 89);  // columns 11..30 of rows 3..5 exactly
  // WCLEAR(1) clears only the viewport, using the current background 1, and blanks exactly the
  // grid cells it covers. The checks on columns 10 and 31 and on row 6 show that neighbouring
  // cells keep their '#'.
  d.WCLEAR(1);
  EXPECT_EQ(colours_in(d.canvas(), 100, 36, 299, 89), std::set<int>{1});
  EXPECT_EQ(d.grid()[2].substr(10, 20), std::string(20, ' '));
  EXPECT_EQ(d.grid()[4].substr(10, 20), std::string(20, ' '));
  EXPECT_EQ(d.grid()[2][9], '#');
  EXPECT_EQ(d.grid()[2][30], '#');
  EXPECT_EQ(d.grid()[5], std::string(80, '#'));
  EXPECT_TRUE(colours_in(d.canvas(), 100, 90, 299, 107).count(0));  // row 6 kept its text
  d.WBKCOL(7);
  // WCLEAR(0) clears the whole canvas and grid even though the smaller viewport is still set.
  d.WCLEAR(0);
  EXPECT_EQ(colours_in(d.canvas(), 0, 0, d.XMAX(), d.YMAX()), std::set<int>{7});
  for (const std::string& row : d.grid()) EXPECT_EQ(row, std::string(80, ' '));
}

// Holds the raw bytes for one key press and the code INKEY should return for them.
struct KeyCase {
  std::vector<int> bytes;
  int code;
};

TEST(Inkey, PlainAndExtendedKeys) {
  // A prefix byte of 0 or 224 joins the next byte into a negative code, so {224, 71} gives -71 and
  // {0, 134} gives -134. Single bytes such as 27 and 255 come back unchanged.
  const KeyCase cases[] = {
      {{'a'}, 97},      {{'A'}, 65},      {{27}, 27},       {{13}, 13},       {{9}, 9},
      {{12}, 12},       {{224, 71}, -71}, {{0, 71}, -71},   {{0, 68}, -68},   {{0, 59}, -59},
      {{0, 67}, -67},   {{224, 72}, -72}, {{224, 80}, -80}, {{224, 79}, -79}, {{0, 134}, -134},
      {{224, 83}, -83}, {{255}, 255},
  };
  for (const KeyCase& c : cases) {
    VectorBackend b(c.bytes);
    Display d(b, config());
    EXPECT_EQ(d.INKEY(), c.code);
    EXPECT_EQ(b.next, c.bytes.size()) << "ESC and plain keys take one byte, extended two";
  }
}

TEST(Inkey, KeyLogRecordsEachResultAsADecimalLine) {
  const std::filesystem::path log =
      std::filesystem::temp_directory_path() / ("torve_keylog_" + std::to_string(::getpid()));
  std::filesystem::remove(log);
  // These eight bytes make five keys: 'a', two forms of -71, -68 and ESC.
  VectorBackend b({'a', 224, 71, 0, 71, 0, 68, 27});
  Display d(b, config());
  ASSERT_TRUE(d.set_key_log(log.string()));
  for (int i = 0; i < 5; ++i) d.INKEY();
  std::ifstream in(log);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all, "97\n-71\n-71\n-68\n27\n");
  std::filesystem::remove(log);
  // set_key_log returns false when the file cannot be created, as in a directory that does not
  // exist.
  EXPECT_FALSE(d.set_key_log("/nonexistent-dir/x/log"));
}

TEST(DisplayFonts, FailedFontKeepsThePreviousOne) {
  VectorBackend b;
  Display d(b, config());
  // Redraws the same scene from a cleared canvas, so the pixel vectors depend only on the current
  // font.
  auto draw = [&] {
    d.WBKCOL(7);
    d.WCLEAR(0);
    d.WGRCOL(1);
    d.WMOVE(20, 20);
    d.WGTEXT("Hello");
    return d.canvas().pixels();
  };
  // WFONT returns a non-negative value on success and a negative one on failure.
  ASSERT_GE(d.WFONT("t'Arial'h20w10"), 0);
  const std::vector<uint8_t> small = draw();
  EXPECT_LT(d.WFONT("Arial h40"), 0);  // malformed
  EXPECT_LT(d.WFONT("t'Arial"), 0);    // unterminated typeface
  // After the two failed requests, the drawing must be identical to the one made with the h20w10
  // font.
  EXPECT_EQ(draw(), small);
  ASSERT_GE(d.WFONT("t'Arial'h40w20"), 0);
  EXPECT_NE(draw(), small) << "a successful WFONT changes the text";
}

TEST(DisplayFonts, GraphicsTextIsTransparentAndUsesTheGraphicsColour) {
  VectorBackend b;
  Display d(b, config());
  d.WBKCOL(8);
  d.WCLEAR(0);
  ASSERT_GE(d.WFONT("t'Arial'h20w10"), 0);
  d.WGRCOL(14);
  d.WMOVE(100, 100);
  d.WGTEXT("TORVE");
  const std::set<int> seen = colours_in(d.canvas(), 90, 90, 300, 140);
  // Only the background 8 and the graphics colour 14 appear, so graphics text paints its glyph
  // pixels and nothing behind them.
  EXPECT_EQ(seen, (std::set<int>{8, 14}));
  // Everything above row 95 stays background, so text drawn from (100, 100) does not reach into
  // the rows above.
  EXPECT_EQ(colours_in(d.canvas(), 0, 0, d.XMAX(), 95), std::set<int>{8});
}

TEST(DisplayMisc, BeepCountsAndSoundsThroughTheBackend) {
  VectorBackend b;
  Display d(b, config());
  d.WBEEP(2000, 250);
  EXPECT_EQ(d.beeps(), 1);
  ASSERT_EQ(b.tones.size(), 1u);
  // The tone is passed to the backend as a (frequency, duration) pair, unchanged.
  EXPECT_EQ(b.tones[0], std::make_pair(2000, 250));
}

TEST(DisplayMisc, DirectoryGetAndChange) {
  VectorBackend b;
  Display d(b, config());
  const std::filesystem::path start = std::filesystem::current_path();
  const std::filesystem::path tmp =
      std::filesystem::canonical(std::filesystem::temp_directory_path());
  EXPECT_TRUE(d.CHDIR(tmp.string()));
  EXPECT_EQ(d.GETDIR(), tmp.string());
  EXPECT_FALSE(d.CHDIR((tmp / "no-such-directory-here").string()));
  EXPECT_EQ(d.GETDIR(), tmp.string()) << "a failed CHDIR leaves the directory unchanged";
  EXPECT_FALSE(d.CHDIR(""));
  // Restores the start directory so later tests are not run from the temporary one.
  std::filesystem::current_path(start);
}

TEST(DisplayMisc, KeysPresentThePictureBeforeWaiting) {
  VectorBackend b({'a'});
  Display d(b, config());
  d.INKEY();
  // INKEY must present the canvas at least once before it takes a key, so the user sees the latest
  // picture.
  EXPECT_GE(b.presents, 1);
}

}  // namespace
}  // namespace torve
