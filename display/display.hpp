// The window service every screen talks to: text grid, console stream, line graphics,
// fonts, keys, file picker, beep. One concrete class over a narrow Backend (the SDL2
// window or the headless key script), so every screen runs the same code in both.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/window_config.hpp"
#include "display/canvas.hpp"
#include "display/console.hpp"
#include "display/font.hpp"

namespace torve {

// Thrown to end the program from anywhere (ESC on the Summary screen, a fatal error);
// main() catches it and returns the status.
struct ProgramEnd {
  int status = 0;
};

class Display;

// What a platform provides beneath the window service.
class Backend {
 public:
  virtual ~Backend() = default;
  // Blocks for the next GETCH byte. May throw ProgramEnd (window closed, key script
  // exhausted: the headless backend writes its "end" snapshot first and uses status 3).
  virtual int next_byte(const Display& display) = 0;
  // Shows the current picture (called before blocking for a key).
  virtual void present(const Display& display) = 0;
  // During a long computation: shows the picture now and then and handles pending window
  // events without waiting (keys typed meanwhile are kept for later reads). Closing the
  // window throws ProgramEnd. A backend without a window does nothing.
  virtual void poll(const Display& display) { (void)display; }
  virtual void beep(int hz, int ms) = 0;
  // A message for scripted runs (see Console::report); a window has no use for it.
  virtual void report(std::string_view message) { (void)message; }
  // A result line for scripted runs (standard output); a window has no use for it.
  virtual void output_line(std::string_view line) { (void)line; }
  // Called by ~Display (the backend must outlive the Display): the headless backend
  // writes the snapshots its script still asks for, showing the last picture.
  virtual void finish(const Display&) {}
};

class Display : public Console {
 public:
  static constexpr int kNRows = 30;
  static constexpr int kNCols = 80;

  Display(Backend& backend, const WindowConfig& config);
  ~Display() override;

  // Geometry.
  int WIDTH() const { return width_; }
  int HEIGHT() const { return height_; }
  int XMAX() const { return width_ - 1; }
  int YMAX() const { return height_ - 1; }
  int NROWS() const { return kNRows; }
  int NCOLS() const { return kNCols; }
  int CHRHGT() const;  // NINT((HEIGHT - 1) / NROWS) + 1
  // Pixel span of text cell rows/columns (1-based, inclusive).
  int row_top(int row) const;
  int row_bottom(int row) const;
  int col_left(int col) const;
  int col_right(int col) const;

  // Window operations.
  void WCLEAR(int area);  // 0 whole drawing area, 1 viewport; background colour
  void WCURSOR(int on);
  void WTXPOS(int row, int col);
  void WTXOUT(std::string_view text);
  int WTXCOL(int index);
  int WBKCOL(int index);
  int WGRCOL(int index);
  void WMOVE(int x, int y);
  void WLINE(int x, int y);
  void WMOVEW(double x, double y);
  void WLINEW(double x, double y);
  // WLINEW to (x[i], y[i]) for every i in turn: the same picture, drawn faster.
  void lines_to_w(const std::vector<double>& x, const std::vector<double>& y);
  void WFILL(int x, int y, int border);
  void WVIEWP(int x1, int y1, int x2, int y2);
  void WWINDOW(bool invert, double x1, double y1, double x2, double y2);
  uint16_t WLSTYLE(uint16_t mask);
  int WWMODE(int mode);
  void WELLIPSE(int control, double x1, double y1, double x2, double y2);
  void WFONTINIT();
  int WFONT(std::string_view description);  // negative on failure, previous font kept
  void WGTEXT(std::string_view text);
  // Width in pixels WGTEXT gives the text in the current font.
  int gtext_width(std::string_view text) const;
  void WEXITMODE(int mode);
  void WBEEP(int hz, int ms);
  std::string GETDIR() const;
  bool CHDIR(const std::string& path);
  // Keyboard file picker drawn in the window; false when cancelled with ESC.
  bool pick_file(std::string* path);
  int GETCH();
  // Plain key: its code; extended key: minus its second byte.
  int INKEY();

  // Console stream.
  void write(std::string_view text) override;
  std::string read_line() override;
  bool read_answer(std::string* line) override;
  int text_colour(int index) override { return WTXCOL(index); }
  int back_colour(int index) override { return WBKCOL(index); }
  void text_pos(int row, int col) override { WTXPOS(row, col); }
  void report(std::string_view message) override { backend_.report(message); }
  void poll() override { backend_.poll(*this); }
  // A result for scripted runs: headless runs print it as one line on standard output.
  void output_line(std::string_view line) { backend_.output_line(line); }

  // Inspection (snapshots, tests).
  const Canvas& canvas() const { return canvas_; }
  Canvas& canvas() { return canvas_; }
  // The text grid: NROWS lines of NCOLS characters, no line ends.
  const std::vector<std::string>& grid() const { return grid_; }
  std::string grid_text() const;  // the rows joined with '\n', one per line
  const Font* text_font() const { return text_font_.get(); }
  int text_row() const { return row_; }
  int text_col() const { return col_; }
  int beeps() const { return beeps_; }
  void present();
  // Appends every INKEY result as a decimal line to this file, flushed per key (checks
  // of the real window). An empty path stops logging; false if the file cannot be opened.
  bool set_key_log(const std::string& path);

 private:
  // The typed-line editor: false when ESC ended it (only if esc_gives_up; otherwise ESC
  // is ignored like the other keys that do not edit).
  bool read_typed(bool esc_gives_up, std::string* line);
  void put_char(char ch);
  void newline();
  void scroll_up();
  void draw_cursor(bool on);
  void draw_cell(int row, int col, char ch);
  void copy_pixel_line(int src_y, int dst_y);
  void xor_rect(int x1, int y1, int x2, int y2, int c);
  void open_text_font(const WindowConfig& config);

  Backend& backend_;
  int width_, height_;
  Canvas canvas_;
  std::vector<std::string> grid_;
  int row_ = 1, col_ = 1;
  int text_colour_ = 0, back_colour_ = 7;
  bool cursor_on_ = false;
  int beeps_ = 0;
  std::unique_ptr<Font> text_font_;
  std::unique_ptr<Font> graphics_font_;
  std::unique_ptr<Canvas> cell_scratch_;       // one text cell, rendered before copying
  int vx1_ = 0, vy1_ = 0, vx2_ = 0, vy2_ = 0;  // viewport, absolute pixels
  bool cursor_drawn_ = false;
  int cursor_row_ = 1, cursor_col_ = 1;  // cell of the drawn cursor
  std::ofstream key_log_;
};

}  // namespace torve
