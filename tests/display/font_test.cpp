/*
 * Tests the font layer: parse_font_description turns a text description into a FontRequest,
 * Font::open loads a face for it, and draw, draw_cell and text_width render onto a Canvas. A
 * description names a typeface in quotes after t, then h and w numbers and the e, i and u flags in
 * any order and either case. Drawing is checked by comparing the canvas with a copy taken before
 * drawing: only glyph pixels may change, they must take the requested colour, and they must stay
 * inside the expected box, viewport or cell.
 */
#include "display/font.hpp"

#include <gtest/gtest.h>

#include <string>

namespace torve {
namespace {

TEST(FontDescription, ParsesOptionsInAnyOrder) {
  struct Case {
    const char* text;
    const char* face;
    int h, w;
    bool e, i, u;
  };
  // e, i and u set bold, italic and underline. An h or w that is left out comes back as 0.
  const Case cases[] = {
      {"t'Arial'h75w25ei", "Arial", 75, 25, true, true, false},
      {"t'Arial'h20w10", "Arial", 20, 10, false, false, false},
      {"t'Arial'h18w9e", "Arial", 18, 9, true, false, false},
      {"t'Arial'h18w9i", "Arial", 18, 9, false, true, false},
      {"t'Courier New'h18w9", "Courier New", 18, 9, false, false, false},
      {"t'Arial'uw7h14", "Arial", 14, 7, false, false, true},
      {"h12t'Arial'", "Arial", 12, 0, false, false, false},
      {"t'Arial'", "Arial", 0, 0, false, false, false},
      {"T'Arial'H16W8E", "Arial", 16, 8, true, false, false},
  };
  for (const auto& k : cases) {
    FontRequest r;
    ASSERT_TRUE(parse_font_description(k.text, &r)) << k.text;
    EXPECT_EQ(r.typeface, k.face) << k.text;
    EXPECT_EQ(r.height, k.h) << k.text;
    EXPECT_EQ(r.width, k.w) << k.text;
    EXPECT_EQ(r.bold, k.e) << k.text;
    EXPECT_EQ(r.italic, k.i) << k.text;
    EXPECT_EQ(r.underline, k.u) << k.text;
  }
}

TEST(FontDescription, RejectsMalformedText) {
  // Rejected forms include a missing typeface, a missing or unterminated quote, an empty name, an
  // option letter with no digits, an unknown letter, a negative number and a height as large as
  // 99999.
  const char* bad[] = {"",
                       "h18w9",
                       "t'Arial",
                       "tArial'h18",
                       "t''h10",
                       "t'Arial'h",
                       "t'Arial'hw9",
                       "t'Arial'x",
                       "t'Arial'h99999",
                       "t'Arial'h18w",
                       "t'Arial'h-5",
                       "Arial"};
  for (const char* text : bad) {
    FontRequest r;
    // A failed parse must leave the request untouched, so the typeface is preset and checked
    // afterwards.
    r.typeface = "unchanged";
    EXPECT_FALSE(parse_font_description(text, &r)) << text;
    EXPECT_EQ(r.typeface, "unchanged") << text;
  }
}

// Parses and opens a description, reporting any failure through gtest together with Font::open's
// message. Callers still ASSERT on the result because it can be null.
std::unique_ptr<Font> open_font(const char* desc) {
  FontRequest r;
  EXPECT_TRUE(parse_font_description(desc, &r)) << desc;
  std::string err;
  auto f = Font::open(r, &err);
  EXPECT_TRUE(f) << desc << ": " << err;
  return f;
}

// Counts pixels of colour c and checks that nothing else changed and that every pixel of
// c lies in the box [x1, x2] x [y1, y2].
int pixels_in_box(const Canvas& c, const Canvas& before, int colour, int x1, int y1, int x2,
                  int y2) {
  int n = 0;
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) {
      // Pixels that did not change are skipped, so the count covers only pixels the drawing
      // altered.
      if (c.at(x, y) == before.at(x, y)) continue;
      EXPECT_EQ(c.at(x, y), colour) << x << "," << y;
      EXPECT_TRUE(x >= x1 && x <= x2 && y >= y1 && y <= y2) << x << "," << y;
      ++n;
    }
  return n;
}

TEST(Font, DrawsMonochromeTextInsideItsCellOnATransparentBackground) {
  for (const char* desc : {"t'Arial'h20w10", "t'Courier New'h18w9", "t'Arial'h75w25ei"}) {
    auto f = open_font(desc);
    ASSERT_TRUE(f);
    FontRequest r;
    parse_font_description(desc, &r);
    // The font height is the requested h, and the ascent lies strictly between half of it and all
    // of it.
    EXPECT_EQ(f->height(), r.height);
    EXPECT_GT(f->ascent(), r.height / 2);
    EXPECT_LT(f->ascent(), r.height);

    // A background of mixed colours: only glyph pixels may change, all to colour 4.
    Canvas c(600, 140);
    for (int y = 0; y < c.height(); ++y)
      for (int x = 0; x < c.width(); ++x)
        c.fill_rect(x, y, x, y, (x * 7 + y * 3) % 16 == 4 ? 5 : (x + y) % 3);
    const Canvas before = c;
    const std::string text = "Hgj|TORVE";
    // draw returns the x just past the text, so the distance from x = 20 must equal text_width.
    const int end = f->draw(c, 20, 30, text, 4);
    EXPECT_EQ(end - 20, f->text_width(text));
    EXPECT_GT(end, 20 + static_cast<int>(text.size()) * r.width / 2);
    // With h75 the slack is 75 / 4 + 1 = 19 pixels on each side, allowing for the italic slant.
    const int slack = r.height / 4 + 1;  // italic overhang
    const int n = pixels_in_box(c, before, 4, 20 - slack, 30, end + slack, 30 + r.height - 1);
    EXPECT_GT(n, static_cast<int>(text.size()) * 4) << desc;
  }
}

TEST(Font, WidthOptionSetsTheAverageCharacterWidth) {
  // A monospaced face: every advance is the requested width (to a pixel).
  auto mono = open_font("t'Courier New'h18w9");
  ASSERT_TRUE(mono);
  const std::string line = "The quick brown fox jumps";
  // The tolerance is half a pixel per character, for 25 characters.
  EXPECT_NEAR(mono->text_width(line), 9.0 * line.size(), line.size() * 0.5);
  // Doubling w about doubles the width of a line, at the same height.
  auto narrow = open_font("t'Arial'h20w8");
  auto wide = open_font("t'Arial'h20w16");
  ASSERT_TRUE(narrow && wide);
  const double ratio = static_cast<double>(wide->text_width(line)) / narrow->text_width(line);
  EXPECT_NEAR(ratio, 2.0, 0.15);
}

TEST(Font, BoldAndUnderlineAddPixels) {
  auto plain = open_font("t'Arial'h24w12");
  auto bold = open_font("t'Arial'h24w12e");
  auto under = open_font("t'Arial'h24w12u");
  ASSERT_TRUE(plain && bold && under);
  // Counts the colour-0 pixels of "Hello" drawn at x = 5 on a background of 7, and returns the end
  // x through end.
  auto count = [](const Font& f, int* end) {
    Canvas c(300, 40);
    c.clear_all(7);
    *end = f.draw(c, 5, 5, "Hello", 0);
    int n = 0;
    for (uint8_t p : c.pixels()) n += p == 0;
    return n;
  };
  int e1 = 0, e2 = 0, e3 = 0;
  const int n_plain = count(*plain, &e1), n_bold = count(*bold, &e2), n_under = count(*under, &e3);
  EXPECT_GT(n_bold, n_plain * 5 / 4);
  // Underlining does not change the advance, so plain and underlined text end at the same x.
  EXPECT_EQ(e1, e3);
  // e1 - 5 is the text's width, so the underline adds nearly one pixel per column of the text,
  // less 2 for edge rounding.
  EXPECT_GE(n_under, n_plain + (e1 - 5) - 2);  // a line under the whole text

  // The underline lies below the baseline and within the cell.
  Canvas c(300, 40);
  c.clear_all(7);
  // Spaces draw no glyph pixels, so every changed row belongs to the underline. Each such row must
  // span exactly text_width.
  under->draw(c, 5, 5, "    ", 0);  // blanks: only the underline
  int rows_hit = 0;
  for (int y = 0; y < 40; ++y) {
    int on = 0;
    for (int x = 0; x < 300; ++x) on += c.at(x, y) == 0;
    if (on) {
      ++rows_hit;
      EXPECT_GT(y, 5 + under->ascent() - 1);
      EXPECT_LT(y, 5 + under->height());
      EXPECT_EQ(on, under->text_width("    "));
    }
  }
  EXPECT_GE(rows_hit, 1);
}

TEST(Font, ExclusiveOrTextDrawnTwiceRestoresThePicture) {
  auto f = open_font("t'Arial'h40w20ei");
  ASSERT_TRUE(f);
  Canvas c(400, 80);
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 400; ++x) c.fill_rect(x, y, x, y, (x / 3 + y / 5) % 16);
  const auto before = c.pixels();
  // Write mode 4 is exclusive-or, so a second identical draw must restore every pixel. That holds
  // only if each pixel is toggled once per draw.
  c.write_mode(4);
  f->draw(c, 10, 10, "AVWAfff", 9);
  EXPECT_NE(c.pixels(), before);
  f->draw(c, 10, 10, "AVWAfff", 9);
  EXPECT_EQ(c.pixels(), before);
}

TEST(Font, TextIsClippedToTheViewport) {
  auto f = open_font("t'Arial'h30w15");
  ASSERT_TRUE(f);
  Canvas c(200, 60);
  c.clear_all(7);
  c.viewport(40, 0, 79, 59);
  // The text starts at x = -10, off the canvas, and runs far past the viewport, which covers
  // columns 40 to 79.
  f->draw(c, -10, 10, "MMMMMMMMMMMMMMM", 1);
  int inside = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 200; ++x) {
      if (x < 40 || x > 79) {
        ASSERT_EQ(c.at(x, y), 7) << x << "," << y;
      } else {
        inside += c.at(x, y) == 1;
      }
    }
  EXPECT_GT(inside, 50);
  // Off the canvas entirely: nothing happens, no fault.
  f->draw(c, 5000, -5000, "M", 1);
  f->draw(c, -5000, 5000, "M", 1);
}

TEST(Font, CellCharactersStayInTheirCell) {
  auto f = open_font("t'Courier New'h18w10");
  ASSERT_TRUE(f);
  for (char ch : std::string("AgjQ|_W@")) {
    Canvas c(40, 40);
    c.clear_all(7);
    // A single-pixel viewport would clip almost everything if draw_cell honoured it.
    c.viewport(0, 0, 0, 0);  // the text grid ignores the graphics viewport
    // The cell is 10 wide and 18 high at (10, 12), so every pixel must lie in x 10 to 19 and y 12
    // to 29.
    f->draw_cell(c, 10, 12, 10, 18, ch, 0);
    int n = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) {
        if (c.at(x, y) == 7) continue;
        EXPECT_TRUE(x >= 10 && x < 20 && y >= 12 && y < 30) << ch << " " << x << "," << y;
        ++n;
      }
    EXPECT_GT(n, 3) << ch;
  }
  // Descender below the ascender: 'g' reaches lower rows than 'A' starts.
  Canvas a(40, 40), g(40, 40);
  a.clear_all(7);
  g.clear_all(7);
  f->draw_cell(a, 10, 12, 10, 18, 'A', 0);
  f->draw_cell(g, 10, 12, 10, 18, 'g', 0);
  auto lowest = [](const Canvas& c) {
    int lo = -1;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x)
        if (c.at(x, y) != 7) lo = y;
    return lo;
  };
  EXPECT_GT(lowest(g), lowest(a));
}

TEST(Font, UnknownTypefaceFallsBackToAnInstalledFace) {
  FontRequest r;
  ASSERT_TRUE(parse_font_description("t'No Such Typeface Xyz'h16w8", &r));
  std::string err;
  auto f = Font::open(r, &err);
  // An unknown typeface still opens a usable font rather than failing.
  ASSERT_TRUE(f) << err;
  Canvas c(100, 30);
  c.clear_all(7);
  EXPECT_GT(f->draw(c, 0, 0, "abc", 0), 0);
}

}  // namespace
}  // namespace torve
