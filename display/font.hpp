// Fonts by description string ("t'Arial'h18w9e"): found with fontconfig, rendered with
// FreeType as monochrome glyphs into the canvas, so exclusive-or and flood fill keep
// working on palette indices.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "display/canvas.hpp"

namespace torve {

struct FontRequest {
  std::string typeface;    // t'...'
  int height = 0;          // h<digits>, pixels (0: not given)
  int width = 0;           // w<digits>, pixels (0: not given)
  int weight = 0;          // OpenType weight class 100..900; 0: regular, or bold with e
  bool bold = false;       // e
  bool italic = false;     // i
  bool underline = false;  // u
};

// The versions of the FreeType and fontconfig libraries loaded at run time.
std::string freetype_version();
std::string fontconfig_version();

// Parses a description; false if it is malformed.
bool parse_font_description(std::string_view desc, FontRequest* out);

// What the extended font attributes of the configuration (FNTATT, the sum of the codes'
// values) select for the text face: bits 8-11 a weight, 100 times their value (codes 7 to
// 11 add 1 to 5: 100 thin, 300 light, 400 regular, 700 bold; over 9 counts as 900); bit
// 0x4 (code 4) bold when no weight is given; bit 0x2 (code 2) italic. Light weights come
// only from typefaces that have them; bold and italic are made from the regular outlines
// where the typeface has no such style. Every other bit selects nothing.
void apply_font_attributes(uint32_t FNTATT, FontRequest* req);

class Font {
 public:
  // Loads the face fontconfig matches for the request, sized to height x width pixels
  // per character cell. Returns null (and leaves *err) when no face can be loaded.
  static std::unique_ptr<Font> open(const FontRequest& req, std::string* err);
  // The text face of a grid of cells at least cell_w x cell_h pixels: every printable
  // ASCII character fits a cell whole. A face that fits at the size open() gives for
  // h = cell_h, w = cell_w keeps that size (a monospaced face); any other face takes its
  // own proportions at the size at which its widest and tallest glyphs fit (the width
  // and height of the request are not used). Cells too small for any size of the face
  // get the size open() gives, and glyphs are clipped to them.
  static std::unique_ptr<Font> open_for_cells(const FontRequest& req, int cell_w, int cell_h,
                                              std::string* err);
  ~Font();
  int height() const;  // cell height in pixels
  int ascent() const;  // pixels from the top of the cell to the baseline
  // Width in pixels of the text as draw() would advance over it.
  int text_width(std::string_view text) const;
  // Draws text with its top left corner at absolute pixel (x, y) in colour c (draw-over
  // or exclusive-or as the canvas's write mode), transparent background. In draw-over
  // mode, pixels that land on the light grey take index on_grey instead when it is given
  // (the text ink, see kPalette). Returns the x just past the text.
  int draw(Canvas& canvas, int x, int y, std::string_view text, int c, int on_grey = -1) const;
  // Draws one character centred in the cell (x, y, w, h) in colour c (text grid use):
  // always draw-over, clipped to the cell itself and not to the viewport, transparent
  // background (fill the cell first). A glyph that would stick out on one side while it
  // is narrower than the cell is moved inside.
  void draw_cell(Canvas& canvas, int x, int y, int w, int h, char ch, int c) const;
  struct Impl;

 private:
  explicit Font(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace torve
