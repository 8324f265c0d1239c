// The window service every screen talks to: text grid, console stream, line graphics,
// fonts, keys, file picker, beep. One concrete class over a narrow Backend (the SDL2
// window or the headless key script), so every screen runs the same code in both.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/window_config.hpp"
#include "display/canvas.hpp"
#include "display/console.hpp"
#include "display/font.hpp"
#include "display/pointer.hpp"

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
  // Blocks for the next event of the input stream: a GETCH byte or a pointer event, in
  // the order they happened; may throw as next_byte. A backend without a pointer gives
  // its bytes.
  virtual InputEvent next_event(const Display& display) {
    return InputEvent::of_byte(next_byte(display));
  }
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

 protected:
  // The next_byte of a backend with a pointer: the next key byte of next_event's stream,
  // pointer events before it passed over.
  int next_key_byte(const Display& display) {
    for (;;) {
      const InputEvent e = next_event(display);
      if (!e.is_pointer) return e.byte;
    }
  }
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
  // The text row / column holding pixel row y / pixel column x; 0 outside the window.
  int row_at(int y) const;
  int col_at(int x) const;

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
  // The next key byte; pointer events before it are passed over.
  int GETCH();
  // Plain key: its code; extended key: minus its second byte. Pointer events are passed
  // over: screens and dialogs that read keys only never see the mouse.
  int INKEY();
  // The next key (as INKEY gives it) or pointer event: for the screens that use the mouse.
  Input read_input();
  // How a typed line ended.
  enum class TypedEnd { kEnter, kEsc, kPointer };
  // Reads a typed line as read_answer does (ESC gives up), starting with `initial` already
  // typed (shown, and editable like the rest); a pointer event ends it too, with the event
  // in *pointer and the text typed so far in *line (no line end is echoed).
  TypedEnd read_line_or_pointer(std::string* line, Pointer* pointer, std::string_view initial = {});

  // A message for a moment: `text` at (row, col) in the given colours, and the row as it
  // was (its pixels and characters) back as soon as the next key or pointer event is
  // read, before the screen acts on it. The text state (position, colours) is kept.
  void show_until_next_input(int row, int col, std::string_view text, int text_colour,
                             int back_colour);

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
  // Appends every key the screens read (INKEY, read_input) as a decimal line to this
  // file, and every pointer event read_input gives as its text (pointer_text), written
  // per line (checks of the real window). An empty path stops logging; false (and the
  // reason) if it cannot be opened for appending: only a regular file is taken.
  bool set_key_log(const std::string& path, std::string* why = nullptr);

 private:
  // The typed-line editor. ESC ends it only if esc_gives_up (otherwise it is ignored like
  // the other keys that do not edit); a pointer event ends it only if `pointer` is given.
  TypedEnd read_typed(bool esc_gives_up, std::string_view initial, std::string* line,
                      Pointer* pointer);
  // Waits for the next event of the input stream, the picture shown and the text cursor
  // drawn meanwhile.
  InputEvent wait_event();
  // The key a GETCH byte begins (reading the second byte of an extended key), logged.
  int finish_key(int b);
  // One line to the key log, if there is one.
  void log_line(const std::string& line);
  void put_char(char ch);
  void newline();
  void scroll_up();
  void draw_cursor(bool on);
  void draw_cell(int row, int col, char ch);
  void copy_pixel_line(int src_y, int dst_y);
  void xor_rect(int x1, int y1, int x2, int y2, int c);
  void open_text_font(const WindowConfig& config);
  // Puts back the row a message covers for a moment (show_until_next_input), if any.
  void restore_covered_row();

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
  int key_log_ = -1;                     // descriptor of the key log, -1 without one
  // The row a message covers until the next input (0: none), its characters and pixels.
  int covered_row_ = 0;
  std::string covered_text_;
  std::vector<uint8_t> covered_pixels_;
};

}  // namespace torve
