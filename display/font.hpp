// Fonts by description string ("t'Arial'h18w9e"): found with fontconfig, rendered with
// FreeType as monochrome glyphs into the canvas, so exclusive-or and flood fill keep
// working on palette indices.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "display/canvas.hpp"

namespace torve {

struct FontRequest {
  std::string typeface;    // t'...'
  int height = 0;          // h<digits>, pixels (0: not given)
  int width = 0;           // w<digits>, pixels (0: not given)
  bool bold = false;       // e
  bool italic = false;     // i
  bool underline = false;  // u
};

// Parses a description; false if it is malformed.
bool parse_font_description(std::string_view desc, FontRequest* out);

class Font {
 public:
  // Loads the face fontconfig matches for the request, sized to height x width pixels
  // per character cell. Returns null (and leaves *err) when no face can be loaded.
  static std::unique_ptr<Font> open(const FontRequest& req, std::string* err);
  ~Font();
  int height() const;  // cell height in pixels
  int ascent() const;  // pixels from the top of the cell to the baseline
  // Width in pixels of the text as draw() would advance over it.
  int text_width(std::string_view text) const;
  // Draws text with its top left corner at absolute pixel (x, y) in colour c (draw-over
  // or exclusive-or as the canvas's write mode), transparent background. Returns the
  // x just past the text.
  int draw(Canvas& canvas, int x, int y, std::string_view text, int c) const;
  // Draws one character centred in the cell (x, y, w, h) in colour c (text grid use):
  // always draw-over, clipped to the cell itself and not to the viewport, transparent
  // background (fill the cell first).
  void draw_cell(Canvas& canvas, int x, int y, int w, int h, char ch, int c) const;
  struct Impl;

 private:
  explicit Font(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace torve
