/*
 * Clears and homes the dialog window, and polls INKEY until key 13.
 */
#include "display/text_window.hpp"

namespace torve {

void clear_text_window(Display& d) {
  d.WBKCOL(7);
  d.WTXCOL(0);
  d.WCLEAR(0);
  d.WTXPOS(1, 1);
}

void wait_for_enter(Display& d) {
  while (d.INKEY() != 13) {
  }
}

}  // namespace torve
