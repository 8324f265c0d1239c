/*
 * Implements the shared screen helpers. next_input sends keys to key() and any other input to
 * pointer(), returning true for the latter. The viewport reuses plot_rect, so drawing and pointer
 * hit tests use one rectangle. end_program sets the exit mode and then throws ProgramEnd.
 */
#include "screens/screen_common.hpp"

#include <string>

#include "screens/plot_pointer.hpp"

namespace torve {

bool next_input(Display& d, InputScreen& s) {
  d.WCURSOR(0);
  const Input in = d.read_input();
  if (in.is_key) return s.key(in.key);
  s.pointer(in.pointer);
  return true;
}

void set_plot_viewport(Display& d) {
  const PlotRect r = plot_rect(d);
  d.WVIEWP(r.x1, r.y1, r.x2, r.y2);
}

void show_help_rows(Display& d, int c0, std::span<const char* const> rows) {
  d.WBKCOL(7);
  d.WTXCOL(0);
  d.WCLEAR(0);
  int row = 1;
  for (const char* line : rows) {
    d.WTXPOS(row++, c0 + 1);
    d.WTXOUT(line);
  }
  wait_for_enter(d);
}

void ask_exit_question(Display& d, int c0, std::string_view question) {
  const std::string blank(80, ' ');
  d.WTXCOL(0);
  d.WBKCOL(7);
  d.WTXPOS(2, c0 + 1);
  d.WTXOUT(blank);
  d.WTXPOS(1, c0 + 1);
  d.WTXOUT(blank);
  d.WTXCOL(15);
  d.WBKCOL(12);
  d.WTXPOS(1, c0 + 1);
  d.WTXOUT(question);
}

void end_program(Display& d) {
  d.WEXITMODE(2);
  throw ProgramEnd{0};
}

}  // namespace torve
