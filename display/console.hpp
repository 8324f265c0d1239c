// The console stream: formatted text written at the text position and typed answers read
// with echo. Input and processing code report through this interface only, so they can
// be exercised without a window.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace torve {

class Console {
 public:
  virtual ~Console() = default;
  // Writes text at the text position in the current colours. '\n' ends a line (the next
  // text starts at column 1 of the next row, scrolling the grid past the bottom row).
  virtual void write(std::string_view text) = 0;
  // Reads one typed line with echo and Backspace editing until ENTER; the line end is
  // echoed. The returned text holds no line end.
  virtual std::string read_line() = 0;
  // Reads a typed answer like read_line, but ESC gives it up: returns false (and an empty
  // *line) when ESC was pressed, true when the answer ended with ENTER. A console without
  // an ESC key only ever returns true.
  virtual bool read_answer(std::string* line) {
    *line = read_line();
    return true;
  }
  // Text and background colours (palette indices); each returns the previous one.
  virtual int text_colour(int index) = 0;
  virtual int back_colour(int index) = 0;
  // Next text output starts at this cell (1-based).
  virtual void text_pos(int row, int col) = 0;
  // A message a scripted run must see even after the screen that showed it is gone
  // (skipped files, files not written): headless runs print it on standard error.
  virtual void report(std::string_view message) { (void)message; }
  // Called between the steps of a long computation: the window shows what was written so
  // far and handles its pending events without waiting for a key. Closing the window ends
  // the program from here (ProgramEnd). Consoles without a window do nothing.
  virtual void poll() {}
};

// A console that shows nothing: for work that must run without a screen (a silent
// transform, benchmarks). Every typed answer is `answer`.
class NullConsole : public Console {
 public:
  explicit NullConsole(std::string answer = std::string()) : answer_(std::move(answer)) {}
  void write(std::string_view) override {}
  std::string read_line() override { return answer_; }
  int text_colour(int index) override { return index; }
  int back_colour(int index) override { return index; }
  void text_pos(int, int) override {}

 private:
  std::string answer_;
};

}  // namespace torve
