#include "display/font.hpp"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

namespace torve {

namespace {

constexpr int kMaxFontPixels = 2000;  // larger h or w values are taken as malformed
constexpr int kDefaultHeight = 16;    // cell height when the description gives none
constexpr size_t kCachedFaces = 24;

// Reads the digits after an h or w option.
bool read_number(std::string_view d, size_t* i, int* value) {
  size_t start = *i;
  long v = 0;
  while (*i < d.size() && std::isdigit(static_cast<unsigned char>(d[*i]))) {
    v = v * 10 + (d[*i] - '0');
    if (v > kMaxFontPixels) return false;
    ++*i;
  }
  if (*i == start) return false;
  *value = static_cast<int>(v);
  return true;
}

struct Library {
  FT_Library lib = nullptr;
  ~Library() {
    if (lib) FT_Done_FreeType(lib);
  }
};

struct Glyph {
  bool loaded = false;
  int left = 0, top = 0;  // bitmap offset from the pen position on the baseline
  int width = 0, rows = 0;
  int advance = 0;            // pixels
  std::vector<uint8_t> bits;  // rows x width, 1 where the glyph is set
};

// A face opened and sized for one request, with its rendered glyphs.
struct FaceData {
  std::shared_ptr<Library> library;
  FT_Face face = nullptr;
  int height = 0;                                  // cell height, pixels
  int ascent = 0;                                  // top of the cell to the baseline, pixels
  int underline_pos = 1, underline_thickness = 1;  // below the baseline, pixels
  bool synth_bold = false;
  FT_Pos bold_strength = 0;  // 26.6
  std::array<Glyph, 256> glyphs;

  ~FaceData() {
    if (face) FT_Done_Face(face);
  }

  const Glyph& glyph(unsigned char code) {
    Glyph& g = glyphs[code];
    if (g.loaded) return g;
    g.loaded = true;
    if (code < 32 || code == 127) return g;  // control characters take no room
    if (FT_Load_Char(face, code, FT_LOAD_TARGET_MONO) != 0) return g;
    FT_GlyphSlot slot = face->glyph;
    if (synth_bold && slot->format == FT_GLYPH_FORMAT_OUTLINE)
      FT_Outline_Embolden(&slot->outline, bold_strength);
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6) +
                (synth_bold ? static_cast<int>((bold_strength + 32) >> 6) : 0);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return g;
    const FT_Bitmap& bm = slot->bitmap;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = static_cast<int>(bm.width);
    g.rows = static_cast<int>(bm.rows);
    g.bits.assign(static_cast<size_t>(g.width) * g.rows, 0);
    for (int r = 0; r < g.rows; ++r) {
      const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch;
      for (int c = 0; c < g.width; ++c) {
        bool on = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (row[c >> 3] >> (7 - (c & 7))) & 1
                                                      : row[c] >= 128;
        g.bits[static_cast<size_t>(r) * g.width + c] = on ? 1 : 0;
      }
    }
    return g;
  }
};

bool wants_bold(const FontRequest& req) { return req.bold || req.weight >= 600; }

std::shared_ptr<Library> shared_library(std::string* err) {
  static std::weak_ptr<Library> cached;
  if (auto lib = cached.lock()) return lib;
  auto lib = std::make_shared<Library>();
  if (FT_Init_FreeType(&lib->lib) != 0) {
    lib->lib = nullptr;
    if (err) *err = "cannot start the FreeType library";
    return nullptr;
  }
  cached = lib;
  return lib;
}

// Average character width in font units as the OS/2 table of version 0/1 fonts defines
// it: lower-case letters and the blank weighted by their frequency in English text. Fonts
// that share advance widths therefore get the same scale for the same w.
double average_width(FT_Face face) {
  static constexpr std::pair<char, int> kWeights[] = {
      {'a', 64}, {'b', 14}, {'c', 27}, {'d', 35}, {'e', 100}, {'f', 20}, {'g', 14},
      {'h', 42}, {'i', 63}, {'j', 3},  {'k', 6},  {'l', 35},  {'m', 20}, {'n', 56},
      {'o', 56}, {'p', 17}, {'q', 4},  {'r', 49}, {'s', 56},  {'t', 71}, {'u', 31},
      {'v', 10}, {'w', 18}, {'x', 3},  {'y', 18}, {'z', 2},   {' ', 166}};
  double sum = 0, weight = 0;
  for (auto [ch, wt] : kWeights) {
    FT_UInt idx = FT_Get_Char_Index(face, static_cast<FT_ULong>(ch));
    if (idx == 0) continue;
    if (FT_Load_Glyph(face, idx, FT_LOAD_NO_SCALE) != 0) continue;
    sum += static_cast<double>(face->glyph->metrics.horiAdvance) * wt;
    weight += wt;
  }
  if (weight > 0 && sum > 0) return sum / weight;
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 && os2->xAvgCharWidth > 0) return os2->xAvgCharWidth;
  return face->units_per_EM / 2.0;
}

// Finds the font file fontconfig offers for the request (it always substitutes
// something for an unknown family).
bool match_font(const FontRequest& req, std::string* file, int* index, std::string* err) {
  if (!FcInit()) {
    *err = "cannot start fontconfig";
    return false;
  }
  FcPattern* pat = FcPatternCreate();
  if (!pat) {
    *err = "out of memory matching a font";
    return false;
  }
  const std::string family = req.typeface.empty() ? "sans-serif" : req.typeface;
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  const int weight = req.weight > 0 ? FcWeightFromOpenType(req.weight)
                                    : (req.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pat, FC_WEIGHT, weight);
  FcPatternAddInteger(pat, FC_SLANT, req.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pat, &result);
  FcPatternDestroy(pat);
  if (!match) {
    *err = "no font found for typeface '" + req.typeface + "'";
    return false;
  }
  FcChar8* path = nullptr;
  int idx = 0;
  bool ok = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
  if (ok) {
    *file = reinterpret_cast<const char*>(path);
    if (FcPatternGetInteger(match, FC_INDEX, 0, &idx) != FcResultMatch) idx = 0;
    *index = idx;
  } else {
    *err = "no font file found for typeface '" + req.typeface + "'";
  }
  FcPatternDestroy(match);
  return ok;
}

// Opens the face fontconfig offers for the request, with bold and slant made from the
// regular outlines where the face has no such style (its size is set afterwards).
std::shared_ptr<FaceData> open_face(const FontRequest& req, std::string* err) {
  std::string file;
  int index = 0;
  if (!match_font(req, &file, &index, err)) return nullptr;
  auto data = std::make_shared<FaceData>();
  data->library = shared_library(err);
  if (!data->library) return nullptr;
  if (FT_New_Face(data->library->lib, file.c_str(), index, &data->face) != 0) {
    data->face = nullptr;
    *err = "cannot load font file " + file;
    return nullptr;
  }
  FT_Face face = data->face;
  if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
    *err = "font file " + file + " is not scalable";
    return nullptr;
  }
  // Faces without a bold or italic style get them synthesised: outlines thickened, or
  // slanted by a shear of 0.2.
  data->synth_bold = wants_bold(req) && !(face->style_flags & FT_STYLE_FLAG_BOLD);
  if (req.italic && !(face->style_flags & FT_STYLE_FLAG_ITALIC)) {
    FT_Matrix shear{0x10000, 0x3333, 0, 0x10000};
    FT_Set_Transform(face, &shear, nullptr);
  }
  return data;
}

// Sets the pixel size of the em square (em_x by em_y) and the cell the text occupies:
// height pixels, the baseline ascent pixels below its top. Glyphs are rendered anew.
bool size_face(FaceData& data, double em_x, double em_y, int height, int ascent) {
  FT_Face face = data.face;
  FT_Size_RequestRec size{};
  size.type = FT_SIZE_REQUEST_TYPE_NOMINAL;
  size.width = std::max<FT_Long>(1, std::lround(em_x * 64));
  size.height = std::max<FT_Long>(1, std::lround(em_y * 64));
  if (FT_Request_Size(face, &size) != 0) return false;
  const double upem = face->units_per_EM;
  data.height = height;
  data.ascent = ascent;
  data.underline_pos =
      std::max(1, static_cast<int>(std::lround(-face->underline_position * em_y / upem)));
  data.underline_thickness =
      std::max(1, static_cast<int>(std::lround(face->underline_thickness * em_y / upem)));
  data.bold_strength = std::max<FT_Pos>(32, std::lround(em_y * 64 / 24));
  data.glyphs = {};
  return true;
}

// The Windows ascent and descent when the font has them (font units), so that a font of
// height h fills a cell of h pixels with its ascenders and descenders.
std::pair<double, double> cell_extent(FT_Face face) {
  double asc = face->ascender, desc = -face->descender;
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
      os2 && os2->usWinAscent + os2->usWinDescent > 0) {
    asc = os2->usWinAscent;
    desc = os2->usWinDescent;
  }
  if (asc + desc <= 0) {
    asc = face->units_per_EM * 0.8;
    desc = face->units_per_EM * 0.2;
  }
  return {asc, desc};
}

// The size a request asks for: a character cell h pixels high whose average character
// (see average_width) is w pixels wide.
std::shared_ptr<FaceData> load_face(const FontRequest& req, std::string* err) {
  std::shared_ptr<FaceData> data = open_face(req, err);
  if (!data) return nullptr;
  FT_Face face = data->face;
  const auto [asc, desc] = cell_extent(face);
  const double upem = face->units_per_EM;
  const int height = req.height > 0 ? req.height : kDefaultHeight;
  const double em_y = height * upem / (asc + desc);
  const double em_x = req.width > 0 ? req.width * upem / average_width(face) : em_y;
  if (!size_face(*data, em_x, em_y, height,
                 static_cast<int>(std::lround(height * asc / (asc + desc))))) {
    *err = "cannot size the font";
    return nullptr;
  }
  return data;
}

// Where draw_cell puts a glyph in a cell of w x h pixels: the pen x and the baseline y
// relative to the cell's top left corner. The glyph is centred on its advance and the
// face's cell centred in the text cell; a glyph whose ink would then stick out on one
// side while it is narrow enough for the cell is moved inside.
struct CellPlace {
  int pen = 0, baseline = 0;
};
CellPlace cell_place(const FaceData& f, const Glyph& g, int w, int h) {
  CellPlace p;
  p.pen = (w - g.advance) / 2;
  p.baseline = (h - f.height) / 2 + f.ascent;
  if (g.width > 0 && g.width <= w) {
    const int x1 = p.pen + g.left, x2 = x1 + g.width - 1;
    if (x1 < 0) p.pen -= x1;
    if (x2 > w - 1) p.pen -= x2 - (w - 1);
  }
  return p;
}

constexpr unsigned char kFirstPrintable = 33, kLastPrintable = 126;

// True when every printable character's ink lies inside cells of w x h pixels and one
// pixel larger (the text grid has cells of both sizes).
bool fits_cells(FaceData& f, int w, int h) {
  for (unsigned char ch = kFirstPrintable; ch <= kLastPrintable; ++ch) {
    const Glyph& g = f.glyph(ch);
    if (g.width == 0) continue;
    for (int grow = 0; grow <= 1; ++grow) {
      const CellPlace p = cell_place(f, g, w + grow, h + grow);
      const int x1 = p.pen + g.left, y1 = p.baseline - g.top;
      if (x1 < 0 || x1 + g.width > w + grow || y1 < 0 || y1 + g.rows > h + grow) return false;
    }
  }
  return true;
}

// The text face of the grid. The size the cell asks for (as load_face) is kept when every
// printable character fits in it, so a monospaced face looks as it always did. Otherwise
// (a proportional face, whose widest glyphs are far wider than its average character, or
// a slanted or bold style) the face keeps its own proportions at the one size at which its
// widest and its tallest glyphs fit; the ink of all characters together is centred
// vertically and narrower glyphs are centred in their cells.
std::shared_ptr<FaceData> load_cell_face(const FontRequest& req, int w, int h, std::string* err) {
  FontRequest sized = req;
  sized.width = w;
  sized.height = h;
  std::shared_ptr<FaceData> data = load_face(sized, err);
  if (!data || fits_cells(*data, w, h)) return data;
  FaceData& f = *data;
  const auto [asc, desc] = cell_extent(f.face);
  double em = h * static_cast<double>(f.face->units_per_EM) / (asc + desc);
  constexpr int kTries = 80;
  for (int t = 0; t < kTries; ++t) {
    if (!size_face(f, em, em, h, h)) break;
    int widest = 0, top = 0, below = 0;
    for (unsigned char ch = kFirstPrintable; ch <= kLastPrintable; ++ch) {
      const Glyph& g = f.glyph(ch);
      if (g.width == 0) continue;
      widest = std::max(widest, g.width);
      top = std::max(top, g.top);
      below = std::max(below, g.rows - g.top);
    }
    if (widest == 0) break;
    f.height = top + below;
    f.ascent = top;
    if (widest <= w && f.height <= h && fits_cells(f, w, h)) return data;
    // Outlines scale with the size, their rendering to within a pixel: step to the size
    // the measured glyphs ask for, and at least 1 % down.
    const double want =
        std::min(static_cast<double>(w) / widest, static_cast<double>(h) / f.height);
    em *= std::min(want, 0.99);
  }
  // No size fits (cells of a pixel or two): the size the cell asks for, clipped.
  return load_face(sized, err);
}

struct FaceCache {
  std::deque<std::pair<std::string, std::shared_ptr<FaceData>>> entries;
};

std::string cache_key(const FontRequest& r) {
  return r.typeface + '\n' + std::to_string(r.height) + ' ' + std::to_string(r.width) + ' ' +
         std::to_string(r.weight) + (r.bold ? " e" : "") + (r.italic ? " i" : "");
}

}  // namespace

std::string freetype_version() {
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) != 0) return "unknown (FreeType does not start)";
  FT_Int major = 0, minor = 0, patch = 0;
  FT_Library_Version(lib, &major, &minor, &patch);
  FT_Done_FreeType(lib);
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

std::string fontconfig_version() {
  const int v = FcGetVersion();  // major * 10000 + minor * 100 + revision
  return std::to_string(v / 10000) + "." + std::to_string(v / 100 % 100) + "." +
         std::to_string(v % 100);
}

bool parse_font_description(std::string_view d, FontRequest* out) {
  FontRequest r;
  bool have_face = false;
  size_t i = 0;
  while (i < d.size()) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(d[i])));
    if (c == ' ') {
      ++i;
    } else if (c == 't') {
      if (i + 1 >= d.size() || d[i + 1] != '\'') return false;
      size_t close = d.find('\'', i + 2);
      if (close == std::string_view::npos || close == i + 2) return false;
      r.typeface = std::string(d.substr(i + 2, close - (i + 2)));
      have_face = true;
      i = close + 1;
    } else if (c == 'h' || c == 'w') {
      ++i;
      if (!read_number(d, &i, c == 'h' ? &r.height : &r.width)) return false;
    } else if (c == 'e') {
      r.bold = true;
      ++i;
    } else if (c == 'i') {
      r.italic = true;
      ++i;
    } else if (c == 'u') {
      r.underline = true;
      ++i;
    } else {
      return false;
    }
  }
  if (!have_face) return false;
  if (out) *out = r;
  return true;
}

void apply_font_attributes(uint32_t FNTATT, FontRequest* req) {
  const uint32_t weight_field = (FNTATT >> 8) & 0xF;
  if (weight_field > 0) {
    req->weight = static_cast<int>(std::min<uint32_t>(weight_field, 9) * 100);
  } else if (FNTATT & 0x4) {
    req->weight = 700;
  }
  if (FNTATT & 0x2) req->italic = true;
}

struct Font::Impl {
  std::shared_ptr<FaceData> face;
  bool underline = false;
  mutable std::vector<std::pair<int, int>> scratch;  // pixels of one exclusive-or text
};

Font::Font(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Font::~Font() = default;

namespace {

// Faces already opened, most recent last: screens switch fonts on every redraw, and every
// window (every test) opens its text face anew.
std::shared_ptr<FaceData> cached_face(const std::string& key,
                                      const std::function<std::shared_ptr<FaceData>()>& load) {
  static FaceCache cache;
  std::shared_ptr<FaceData> face;
  for (auto it = cache.entries.begin(); it != cache.entries.end(); ++it) {
    if (it->first == key) {
      face = it->second;
      cache.entries.erase(it);
      break;
    }
  }
  if (!face) face = load();
  if (!face) return nullptr;
  cache.entries.emplace_back(key, face);
  if (cache.entries.size() > kCachedFaces) cache.entries.pop_front();
  return face;
}

}  // namespace

std::unique_ptr<Font> Font::open(const FontRequest& req, std::string* err) {
  std::string local_err;
  std::string* e = err ? err : &local_err;
  std::shared_ptr<FaceData> face = cached_face(cache_key(req), [&] { return load_face(req, e); });
  if (!face) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->face = std::move(face);
  impl->underline = req.underline;
  return std::unique_ptr<Font>(new Font(std::move(impl)));
}

std::unique_ptr<Font> Font::open_for_cells(const FontRequest& req, int cell_w, int cell_h,
                                           std::string* err) {
  std::string local_err;
  std::string* e = err ? err : &local_err;
  if (cell_w < 1 || cell_h < 1) {
    *e = "a text cell needs at least one pixel";
    return nullptr;
  }
  const std::string key =
      cache_key(req) + " cell " + std::to_string(cell_w) + 'x' + std::to_string(cell_h);
  std::shared_ptr<FaceData> face =
      cached_face(key, [&] { return load_cell_face(req, cell_w, cell_h, e); });
  if (!face) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->face = std::move(face);
  impl->underline = req.underline;
  return std::unique_ptr<Font>(new Font(std::move(impl)));
}

int Font::height() const { return impl_->face->height; }
int Font::ascent() const { return impl_->face->ascent; }

int Font::text_width(std::string_view text) const {
  int w = 0;
  for (char ch : text) w += impl_->face->glyph(static_cast<unsigned char>(ch)).advance;
  return w;
}

int Font::draw(Canvas& canvas, int x, int y, std::string_view text, int c, int on_grey) const {
  FaceData& f = *impl_->face;
  const int baseline = y + f.ascent;
  const bool xor_mode = canvas.current_write_mode() == 4;
  auto& px = impl_->scratch;
  px.clear();
  // Draw-over plots straight away; exclusive-or collects the pixels first, so where
  // neighbouring glyphs overlap a pixel is still changed only once.
  auto set = [&](int sx, int sy) {
    if (xor_mode) {
      px.emplace_back(sx, sy);
    } else if (on_grey >= 0 && sx >= canvas.clip_x1() && sx <= canvas.clip_x2() &&
               sy >= canvas.clip_y1() && sy <= canvas.clip_y2() &&
               canvas.at(sx, sy) == kLightGrey) {
      canvas.plot(sx, sy, on_grey);
    } else {
      canvas.plot(sx, sy, c);
    }
  };
  int pen = x;
  for (char ch : text) {
    const Glyph& g = f.glyph(static_cast<unsigned char>(ch));
    const int gx = pen + g.left, gy = baseline - g.top;
    for (int r = 0; r < g.rows; ++r)
      for (int k = 0; k < g.width; ++k)
        if (g.bits[static_cast<size_t>(r) * g.width + k]) set(gx + k, gy + r);
    pen += g.advance;
  }
  if (impl_->underline)
    for (int t = 0; t < f.underline_thickness; ++t)
      for (int k = x; k < pen; ++k) set(k, baseline + f.underline_pos + t);
  if (xor_mode) {
    std::sort(px.begin(), px.end());
    px.erase(std::unique(px.begin(), px.end()), px.end());
    for (auto [sx, sy] : px) canvas.plot(sx, sy, c);
  }
  return pen;
}

void Font::draw_cell(Canvas& canvas, int x, int y, int w, int h, char ch, int c) const {
  FaceData& f = *impl_->face;
  const Glyph& g = f.glyph(static_cast<unsigned char>(ch));
  const CellPlace p = cell_place(f, g, w, h);
  const int ox = x + p.pen;
  const int baseline = y + p.baseline;
  auto set = [&](int sx, int sy) {
    if (sx >= x && sx < x + w && sy >= y && sy < y + h) canvas.set_pixel(sx, sy, c);
  };
  for (int r = 0; r < g.rows; ++r)
    for (int k = 0; k < g.width; ++k)
      if (g.bits[static_cast<size_t>(r) * g.width + k]) set(ox + g.left + k, baseline - g.top + r);
  if (impl_->underline)
    for (int t = 0; t < f.underline_thickness; ++t)
      for (int k = x; k < x + w; ++k) set(k, baseline + f.underline_pos + t);
}

}  // namespace torve

#if defined(__SANITIZE_ADDRESS__)
#define TORVE_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TORVE_LEAK_CHECKER 1
#endif
#endif
#ifdef TORVE_LEAK_CHECKER
// fontconfig leaks a few bytes while it parses its configuration files (inside FcInit);
// that memory is not ours to free, so the leak checker is told to ignore it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif
