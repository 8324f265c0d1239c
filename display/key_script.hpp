// Key scripts: the keyboard and mouse of a run without a window. Every character is one
// key (a blank is the space bar; line ends are ignored); names in angle brackets stand for
// the other keys and for the mouse (<click X Y>, <dclick X Y>, <rclick X Y>, <wheel N X Y>,
// <swheel N X Y>, <drag X1 Y1 X2 Y2>, in window pixels from the top left), and
// <snap NAME> asks for a picture of the window without consuming a key.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "display/pointer.hpp"

namespace torve {

struct KeyEvent {
  enum class Kind { kByte, kSnap, kPointer };
  Kind kind = Kind::kByte;
  int byte = 0;      // one GETCH byte (kByte)
  std::string name;  // snapshot name (kSnap)
  Pointer pointer;   // a pointer event (kPointer)
};

// Parses a script into GETCH bytes, pointer events and snapshot requests. A double click
// gives the events the window gives for it: a click, then the double click. On an unknown
// or unterminated name, a pointer name with missing or malformed numbers, or a byte
// outside ASCII or NUL (no key of the keyboard), returns false and leaves a message with
// the 1-based character position in *err.
bool parse_key_script(std::string_view script, std::vector<KeyEvent>* out, std::string* err);

}  // namespace torve
