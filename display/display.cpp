#include "display/display.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "core/regular_file.hpp"

namespace torve {

namespace {

// The window service adjusts a size it cannot show to the nearest one it can: at least
// one pixel per text cell, and no larger than any screen we expect.
constexpr int kMinWidth = Display::kNCols;
constexpr int kMinHeight = Display::kNRows;
constexpr int kMaxSide = 8192;

constexpr int kKeyEnter = 13;
constexpr int kKeyEsc = 27;
constexpr int kKeyBackspace = 8;
constexpr int kKeyHome = -71;
constexpr int kKeyUp = -72;
constexpr int kKeyPgUp = -73;
constexpr int kKeyEnd = -79;
constexpr int kKeyDown = -80;
constexpr int kKeyPgDn = -81;

int clamp_side(int v, int lo) { return std::clamp(v, lo, kMaxSide); }

bool is_extended_prefix(int b) { return b == 0 || b == 224; }

// Characters the text grid can show; anything else is shown as '?'.
char shown(char ch) {
  const unsigned char u = static_cast<unsigned char>(ch);
  return (u >= 32 && u < 127) ? ch : '?';
}

}  // namespace

Display::Display(Backend& backend, const WindowConfig& config)
    : backend_(backend),
      width_(clamp_side(config.width, kMinWidth)),
      height_(clamp_side(config.height, kMinHeight)),
      canvas_(width_, height_),
      grid_(kNRows, std::string(kNCols, ' ')) {
  vx1_ = 0;
  vy1_ = 0;
  vx2_ = width_ - 1;
  vy2_ = height_ - 1;
  // A cell is floor or ceil of the quotient wide/high; the scratch holds the larger one.
  cell_scratch_ = std::make_unique<Canvas>(width_ / kNCols + 1, height_ / kNRows + 1);
  open_text_font(config);
  canvas_.clear_all(back_colour_);
}

Display::~Display() {
  if (key_log_ >= 0) ::close(key_log_);
  try {
    backend_.finish(*this);
  } catch (...) {
    // Ending the program must not fail because of a last snapshot.
  }
}

void Display::open_text_font(const WindowConfig& config) {
  FontRequest req;
  // Without a configuration file the service's own text face is used, as it is.
  if (config.font_requested) apply_font_attributes(config.attributes, &req);
  std::vector<std::string> faces;
  if (config.font_requested && !config.typeface.empty()) faces.push_back(config.typeface);
  faces.push_back("Courier New");
  faces.push_back("monospace");
  // Cells are this size or one pixel larger.
  const int cell_w = width_ / kNCols, cell_h = height_ / kNRows;
  for (const std::string& face : faces) {
    req.typeface = face;
    std::string err;
    text_font_ = Font::open_for_cells(req, cell_w, cell_h, &err);
    if (text_font_) return;
  }
}

int Display::CHRHGT() const {
  return static_cast<int>(std::lround((height_ - 1) / static_cast<double>(kNRows))) + 1;
}

int Display::row_top(int row) const { return (row - 1) * height_ / kNRows; }
int Display::row_bottom(int row) const { return row * height_ / kNRows - 1; }
int Display::col_left(int col) const { return (col - 1) * width_ / kNCols; }
int Display::col_right(int col) const { return col * width_ / kNCols - 1; }

int Display::row_at(int y) const {
  if (y < 0 || y >= height_) return 0;
  int r = y * kNRows / height_ + 1;  // within one row of the answer
  while (r > 1 && y < row_top(r)) --r;
  while (r < kNRows && y > row_bottom(r)) ++r;
  return r;
}

int Display::col_at(int x) const {
  if (x < 0 || x >= width_) return 0;
  int c = x * kNCols / width_ + 1;
  while (c > 1 && x < col_left(c)) --c;
  while (c < kNCols && x > col_right(c)) ++c;
  return c;
}

// ---- text grid -------------------------------------------------------------------------

void Display::draw_cell(int row, int col, char ch) {
  const int x1 = col_left(col), y1 = row_top(row);
  const int w = col_right(col) - x1 + 1, h = row_bottom(row) - y1 + 1;
  // The glyph is rendered into a scratch cell so that text is never clipped to the
  // graphics viewport nor exclusive-ored, whatever the graphics state is.
  Canvas& cell = *cell_scratch_;
  cell.clear_all(back_colour_);
  const int ink = back_colour_ == kLightGrey ? text_ink(text_colour_) : text_colour_;
  if (ch != ' ' && text_font_) text_font_->draw_cell(cell, 0, 0, w, h, ch, ink);
  for (int y = 0; y < h; ++y) std::memcpy(canvas_.row_data(y1 + y) + x1, cell.row_data(y), w);
  grid_[row - 1][col - 1] = ch;
}

void Display::put_char(char ch) {
  if (col_ > kNCols) newline();
  draw_cell(row_, col_, shown(ch));
  ++col_;
}

void Display::newline() {
  col_ = 1;
  if (row_ < kNRows) {
    ++row_;
    return;
  }
  scroll_up();
  row_ = kNRows;
}

void Display::copy_pixel_line(int src_y, int dst_y) {
  std::memmove(canvas_.row_data(dst_y), canvas_.row_data(src_y), static_cast<size_t>(width_));
}

void Display::scroll_up() {
  // Each row's pixels move into the row above. Rows differ by at most one pixel in
  // height; a taller destination repeats the source's last line.
  for (int r = 2; r <= kNRows; ++r) {
    const int dst_top = row_top(r - 1), dst_h = row_bottom(r - 1) - dst_top + 1;
    const int src_top = row_top(r), src_h = row_bottom(r) - src_top + 1;
    for (int j = 0; j < dst_h; ++j) copy_pixel_line(src_top + std::min(j, src_h - 1), dst_top + j);
  }
  canvas_.fill_rect(0, row_top(kNRows), width_ - 1, row_bottom(kNRows), back_colour_);
  grid_.erase(grid_.begin());
  grid_.push_back(std::string(kNCols, ' '));
}

void Display::xor_rect(int x1, int y1, int x2, int y2, int c) {
  for (int y = std::max(0, y1); y <= std::min(y2, height_ - 1); ++y) {
    uint8_t* row = canvas_.row_data(y);
    for (int x = std::max(0, x1); x <= std::min(x2, width_ - 1); ++x) row[x] ^= c;
  }
}

void Display::draw_cursor(bool on) {
  if (on == cursor_drawn_) return;
  if (on) {
    cursor_row_ = row_;
    cursor_col_ = std::min(col_, kNCols);
  }
  // An underline in exclusive-or: drawing it again restores the cell exactly.
  const int bottom = row_bottom(cursor_row_);
  const int top = std::max(row_top(cursor_row_), bottom - 1);
  xor_rect(col_left(cursor_col_), top, col_right(cursor_col_), bottom, 15);
  cursor_drawn_ = on;
}

// ---- window operations -----------------------------------------------------------------

void Display::WCLEAR(int area) {
  if (area == 0) {
    canvas_.clear_all(back_colour_);
    for (std::string& row : grid_) row.assign(kNCols, ' ');
    return;
  }
  canvas_.clear_viewport(back_colour_);
  const int x1 = std::max(vx1_, 0), y1 = std::max(vy1_, 0);
  const int x2 = std::min(vx2_, width_ - 1), y2 = std::min(vy2_, height_ - 1);
  for (int r = 1; r <= kNRows; ++r) {
    if (row_top(r) < y1 || row_bottom(r) > y2) continue;
    for (int c = 1; c <= kNCols; ++c) {
      if (col_left(c) >= x1 && col_right(c) <= x2) grid_[r - 1][c - 1] = ' ';
    }
  }
}

void Display::WCURSOR(int on) { cursor_on_ = on != 0; }

void Display::WTXPOS(int row, int col) {
  row_ = std::clamp(row, 1, kNRows);
  col_ = std::clamp(col, 1, kNCols);
}

void Display::WTXOUT(std::string_view text) {
  for (char ch : text) put_char(ch);
}

int Display::WTXCOL(int index) { return std::exchange(text_colour_, index & 15); }
int Display::WBKCOL(int index) { return std::exchange(back_colour_, index & 15); }
int Display::WGRCOL(int index) { return canvas_.graphics_colour(index & 15); }

void Display::WMOVE(int x, int y) { canvas_.move_to(x, y); }
void Display::WLINE(int x, int y) { canvas_.line_to(x, y); }
void Display::WMOVEW(double x, double y) { canvas_.move_to_w(x, y); }
void Display::WLINEW(double x, double y) { canvas_.line_to_w(x, y); }
void Display::lines_to_w(const std::vector<double>& x, const std::vector<double>& y) {
  canvas_.polyline_w(x.data(), y.data(), std::min(x.size(), y.size()));
}
void Display::WFILL(int x, int y, int border) { canvas_.flood_fill(x, y, border); }

void Display::WVIEWP(int x1, int y1, int x2, int y2) {
  canvas_.viewport(x1, y1, x2, y2);
  vx1_ = std::min(x1, x2);
  vy1_ = std::min(y1, y2);
  vx2_ = std::max(x1, x2);
  vy2_ = std::max(y1, y2);
}

void Display::WWINDOW(bool invert, double x1, double y1, double x2, double y2) {
  canvas_.window(invert, x1, y1, x2, y2);
}

uint16_t Display::WLSTYLE(uint16_t mask) { return canvas_.line_style(mask); }
int Display::WWMODE(int mode) { return canvas_.write_mode(mode); }

void Display::WELLIPSE(int /*control: 3 outline, the only form in use*/, double x1, double y1,
                       double x2, double y2) {
  canvas_.ellipse_w(x1, y1, x2, y2);
}

void Display::WFONTINIT() {}

int Display::WFONT(std::string_view description) {
  FontRequest req;
  if (!parse_font_description(description, &req)) return -1;
  std::string err;
  std::unique_ptr<Font> font = Font::open(req, &err);
  if (!font) return -2;
  graphics_font_ = std::move(font);
  return 1;
}

void Display::WGTEXT(std::string_view text) {
  const Font* font = graphics_font_ ? graphics_font_.get() : text_font_.get();
  if (!font) return;
  const int c = canvas_.current_graphics_colour();
  font->draw(canvas_, canvas_.pos_x(), canvas_.pos_y(), text, c, text_ink(c));
}

int Display::gtext_width(std::string_view text) const {
  const Font* font = graphics_font_ ? graphics_font_.get() : text_font_.get();
  return font ? font->text_width(text) : 0;
}

void Display::WEXITMODE(int /*mode: the window always closes without asking*/) {}

void Display::WBEEP(int hz, int ms) {
  ++beeps_;
  backend_.beep(hz, ms);
}

std::string Display::GETDIR() const {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::current_path(ec);
  return ec ? std::string() : p.string();
}

bool Display::CHDIR(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  std::filesystem::current_path(path, ec);
  return !ec;
}

// ---- keyboard --------------------------------------------------------------------------

void Display::present() { backend_.present(*this); }

InputEvent Display::wait_event() {
  if (cursor_on_) draw_cursor(true);
  backend_.present(*this);
  InputEvent e;
  try {
    e = backend_.next_event(*this);
  } catch (...) {
    draw_cursor(false);
    throw;
  }
  draw_cursor(false);
  restore_covered_row();
  return e;
}

void Display::show_until_next_input(int row, int col, std::string_view text, int text_colour,
                                    int back_colour) {
  restore_covered_row();
  if (row < 1 || row > kNRows) return;
  const int top = row_top(row), bottom = row_bottom(row);
  covered_row_ = row;
  covered_text_ = grid_[static_cast<size_t>(row - 1)];
  covered_pixels_.clear();
  for (int y = top; y <= bottom; ++y) {
    const uint8_t* line = canvas_.row_data(y);
    covered_pixels_.insert(covered_pixels_.end(), line, line + width_);
  }
  const int r = row_, c = col_;
  const int fg = WTXCOL(text_colour), bg = WBKCOL(back_colour);
  WTXPOS(row, col);
  WTXOUT(text.substr(0, static_cast<size_t>(std::max(0, kNCols - col + 1))));
  WTXCOL(fg);
  WBKCOL(bg);
  row_ = r;
  col_ = c;
}

void Display::restore_covered_row() {
  if (covered_row_ == 0) return;
  const int top = row_top(covered_row_);
  for (size_t i = 0; i * static_cast<size_t>(width_) < covered_pixels_.size(); ++i) {
    std::memcpy(canvas_.row_data(top + static_cast<int>(i)),
                covered_pixels_.data() + i * static_cast<size_t>(width_),
                static_cast<size_t>(width_));
  }
  grid_[static_cast<size_t>(covered_row_ - 1)] = covered_text_;
  covered_row_ = 0;
}

int Display::GETCH() {
  for (;;) {
    const InputEvent e = wait_event();
    if (!e.is_pointer) return e.byte & 0xFF;
  }
}

void Display::log_line(const std::string& line) {
  if (key_log_ < 0) return;
  const std::string text = line + "\n";
  if (::write(key_log_, text.data(), text.size()) < 0) {
    // A log that takes no more lines is given up; the program goes on.
    ::close(key_log_);
    key_log_ = -1;
  }
}

int Display::finish_key(int b) {
  const int key = is_extended_prefix(b) ? -GETCH() : b;
  log_line(std::to_string(key));
  return key;
}

int Display::INKEY() { return finish_key(GETCH()); }

Input Display::read_input() {
  const InputEvent e = wait_event();
  Input in;
  if (!e.is_pointer) {
    in.key = finish_key(e.byte & 0xFF);
    return in;
  }
  in.is_key = false;
  in.pointer = e.pointer;
  log_line(pointer_text(e.pointer));
  return in;
}

bool Display::set_key_log(const std::string& path, std::string* why) {
  if (key_log_ >= 0) ::close(key_log_);
  key_log_ = -1;
  if (path.empty()) return true;
  key_log_ = open_regular(path, O_WRONLY | O_APPEND | O_CREAT, why);
  return key_log_ >= 0;
}

// ---- console stream --------------------------------------------------------------------

void Display::write(std::string_view text) {
  for (char ch : text) {
    if (ch == '\n') {
      newline();
    } else if (ch == '\r') {
      col_ = 1;
    } else {
      put_char(ch);
    }
  }
}

std::string Display::read_line() {
  std::string line;
  read_typed(false, {}, &line, nullptr);
  return line;
}

bool Display::read_answer(std::string* line) {
  return read_typed(true, {}, line, nullptr) == TypedEnd::kEnter;
}

Display::TypedEnd Display::read_line_or_pointer(std::string* line, Pointer* pointer,
                                                std::string_view initial) {
  return read_typed(true, initial, line, pointer);
}

Display::TypedEnd Display::read_typed(bool esc_gives_up, std::string_view initial, std::string* out,
                                      Pointer* pointer) {
  const bool was_on = cursor_on_;
  cursor_on_ = true;
  std::string line;
  for (char ch : initial) {
    if (ch >= 32 && ch < 127) {
      line.push_back(ch);
      put_char(ch);
    }
  }
  TypedEnd end = TypedEnd::kEnter;
  for (;;) {
    int b = 0;
    if (pointer != nullptr) {
      const InputEvent e = wait_event();
      if (e.is_pointer) {
        *pointer = e.pointer;
        end = TypedEnd::kPointer;
        break;
      }
      b = e.byte & 0xFF;
    } else {
      b = GETCH();
    }
    if (is_extended_prefix(b)) {
      GETCH();  // navigation and function keys do not edit an answer
      continue;
    }
    if (b == kKeyEnter) break;
    if (b == kKeyEsc && esc_gives_up) {
      end = TypedEnd::kEsc;
      line.clear();
      break;
    }
    if (b == kKeyBackspace) {
      if (line.empty()) continue;
      line.pop_back();
      if (col_ > 1) {
        --col_;
      } else if (row_ > 1) {
        --row_;
        col_ = kNCols;
      }
      draw_cell(row_, std::min(col_, kNCols), ' ');
      continue;
    }
    if (b >= 32 && b < 127) {
      line.push_back(static_cast<char>(b));
      put_char(static_cast<char>(b));
    }
  }
  cursor_on_ = was_on;
  if (end != TypedEnd::kPointer) newline();
  *out = std::move(line);
  return end;
}

// ---- inspection ------------------------------------------------------------------------

std::string Display::grid_text() const {
  std::string s;
  s.reserve(static_cast<size_t>(kNRows) * (kNCols + 1));
  for (const std::string& row : grid_) {
    s += row;
    s += '\n';
  }
  return s;
}

// ---- file picker -----------------------------------------------------------------------

namespace {

struct PickerEntry {
  std::string name;
  bool is_dir = false;
};

bool name_less(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const int ca = std::tolower(static_cast<unsigned char>(a[i]));
    const int cb = std::tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

// Lists a directory: ".." first (except at the root), directories, then files, each
// sorted by name. Hidden entries (names starting with ".") are left out.
bool list_directory(const std::filesystem::path& dir, std::vector<PickerEntry>* out,
                    std::string* err) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) {
    *err = ec.message();
    return false;
  }
  std::vector<PickerEntry> dirs, files;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    std::error_code tec;
    // The entry's own type, from the directory listing where it says (a link is
    // followed): no further look at the file, which counts with thousands of scans.
    const bool is_dir = it->is_directory(tec);
    (is_dir ? dirs : files).push_back({name, is_dir});
  }
  if (ec) {
    *err = ec.message();
    return false;
  }
  auto by_name = [](const PickerEntry& a, const PickerEntry& b) {
    return name_less(a.name, b.name);
  };
  std::sort(dirs.begin(), dirs.end(), by_name);
  std::sort(files.begin(), files.end(), by_name);
  out->clear();
  if (dir.has_relative_path()) out->push_back({"..", true});
  out->insert(out->end(), dirs.begin(), dirs.end());
  out->insert(out->end(), files.begin(), files.end());
  return true;
}

std::string fit(std::string s, size_t width) {
  if (s.size() > width) s.resize(width);
  s.resize(width, ' ');
  return s;
}

}  // namespace

bool Display::pick_file(std::string* path) {
  namespace fs = std::filesystem;
  // The caller's screen comes back exactly as it was, whatever the picker drew.
  const Canvas saved_canvas = canvas_;
  const std::vector<std::string> saved_grid = grid_;
  const int saved_row = row_, saved_col = col_;
  const int saved_text = text_colour_, saved_back = back_colour_;
  const bool saved_cursor = cursor_on_;
  auto restore = [&] {
    canvas_ = saved_canvas;
    grid_ = saved_grid;
    row_ = saved_row;
    col_ = saved_col;
    text_colour_ = saved_text;
    back_colour_ = saved_back;
    cursor_on_ = saved_cursor;
  };
  cursor_on_ = false;

  constexpr int kFirstRow = 3, kLastRow = kNRows - 1;
  constexpr int kVisible = kLastRow - kFirstRow + 1;
  std::error_code ec;
  fs::path dir = fs::current_path(ec);
  if (ec) dir = "/";
  std::vector<PickerEntry> entries;
  std::string message;
  if (!list_directory(dir, &entries, &message)) {
    message = "**** Cannot read " + dir.string() + ": " + message;
    entries = {{"..", true}};
  }
  int sel = 0, top = 0;

  auto line = [&](int row, int text, int back, const std::string& s) {
    text_colour_ = text;
    back_colour_ = back;
    row_ = row;
    col_ = 1;
    WTXOUT(fit(s, kNCols));
  };
  auto change_dir = [&](const fs::path& target, const std::string& select) {
    std::vector<PickerEntry> listed;
    std::string err;
    if (!list_directory(target, &listed, &err)) {
      message = "**** Cannot open " + target.string() + ": " + err;
      return;
    }
    dir = target;
    entries = std::move(listed);
    message.clear();
    sel = 0;
    top = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].is_dir && entries[i].name == select) sel = static_cast<int>(i);
    }
  };

  for (;;) {
    const int n = static_cast<int>(entries.size());
    if (sel >= n) sel = std::max(0, n - 1);
    if (sel < top) top = sel;
    if (sel >= top + kVisible) top = sel - kVisible + 1;
    back_colour_ = 7;
    canvas_.clear_all(7);
    for (std::string& row : grid_) row.assign(kNCols, ' ');
    line(1, 15, 1, " Select any file in the directory to read (ESC cancels)");
    std::string where = " " + dir.string();
    if (where.size() > static_cast<size_t>(kNCols)) {
      where = " ..." + where.substr(where.size() - (kNCols - 4));
    }
    line(2, 1, 7, where);
    for (int i = 0; i < kVisible && top + i < n; ++i) {
      const PickerEntry& e = entries[top + i];
      const bool hi = top + i == sel;
      line(kFirstRow + i, hi ? 15 : (e.is_dir ? 1 : 0), hi ? 1 : 7,
           "  " + e.name + (e.is_dir && e.name != ".." ? "/" : ""));
    }
    if (!message.empty()) {
      line(kNRows, 15, 12, message);
    } else {
      line(kNRows, 0, 7,
           " UP DOWN PGUP PGDN HOME END move   ENTER opens a directory or picks a file");
    }

    const int key = INKEY();
    if (key == kKeyEsc) {
      restore();
      return false;
    }
    if (key == kKeyEnter) {
      if (n == 0) continue;
      const PickerEntry& e = entries[sel];
      if (e.name == "..") {
        change_dir(dir.parent_path(), dir.filename().string());
      } else if (e.is_dir) {
        change_dir(dir / e.name, "");
      } else {
        *path = (dir / e.name).string();
        restore();
        return true;
      }
      continue;
    }
    message.clear();
    if (key == kKeyUp) {
      sel = std::max(0, sel - 1);
    } else if (key == kKeyDown) {
      sel = std::min(n - 1, sel + 1);
    } else if (key == kKeyPgUp) {
      sel = std::max(0, sel - kVisible);
    } else if (key == kKeyPgDn) {
      sel = std::min(n - 1, sel + kVisible);
    } else if (key == kKeyHome) {
      sel = 0;
    } else if (key == kKeyEnd) {
      sel = std::max(0, n - 1);
    } else if (key == kKeyBackspace) {
      if (dir.has_relative_path()) change_dir(dir.parent_path(), dir.filename().string());
    } else if (key > 32 && key < 127 && n > 0) {
      // A letter jumps to the next entry starting with it.
      const int want = std::tolower(key);
      for (int step = 1; step <= n; ++step) {
        const int i = (sel + step) % n;
        if (std::tolower(static_cast<unsigned char>(entries[i].name[0])) == want) {
          sel = i;
          break;
        }
      }
    }
  }
}

}  // namespace torve
