// Two steps every text screen and dialog takes: starting from a clear window, and waiting
// for ENTER.
#pragma once

#include "display/display.hpp"

namespace torve {

// The whole window cleared to background 7, text colour 0, text position at row 1,
// column 1: where dialogs and text screens start.
void clear_text_window(Display& d);

// Reads keys until ENTER, ignoring the others.
void wait_for_enter(Display& d);

}  // namespace torve
