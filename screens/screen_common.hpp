// Small pieces the screens share: the key loop, the plot viewport, help screens, the exit
// question and ending the program (clearing for a dialog and waiting for ENTER:
// display/text_window).
#pragma once

#include <span>
#include <string_view>

#include "display/display.hpp"
#include "display/text_window.hpp"

namespace torve {

// A screen driven by keys and the pointer: what it does with each event of its key loop.
class InputScreen {
 public:
  // Acts on one pointer event and redraws what it changed.
  virtual void pointer(const Pointer& p) = 0;
  // Acts on one key and redraws what it changed; false when the key leaves the screen.
  virtual bool key(int k) = 0;

 protected:
  ~InputScreen() = default;
};

// One turn of a screen's key loop: the text cursor off while the screen waits, then the
// next key or pointer event handed to `s`. False when it was a key that leaves the screen.
bool next_input(Display& d, InputScreen& s);

// The graphics viewport of the plot screens, between the two top status rows and the
// last row: 2 .. width - 2 across, 2h - 2 .. height - 2h + 2 down (h: a text row).
void set_plot_viewport(Display& d);

// A help screen: the whole window cleared to background 7, `rows` written from the top
// in text colour 0 at column c0 + 1, then wait_for_enter. The caller redraws.
void show_help_rows(Display& d, int c0, std::span<const char* const> rows);

// Blanks rows 2 and 1 of the 80-column block (text colour 0 on background 7) and writes
// `question` at row 1 in text colour 15 on background 12. The caller reads the answer.
void ask_exit_question(Display& d, int c0, std::string_view question);

// Ends the program: the window closes without asking.
[[noreturn]] void end_program(Display& d);

}  // namespace torve
