// Key scripts: the keyboard of a run without a window. Every character is one key (a
// blank is the space bar; line ends are ignored); names in angle brackets stand for the
// other keys, and <snap NAME> asks for a picture of the window without consuming a key.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace torve {

struct KeyEvent {
  enum class Kind { kByte, kSnap };
  Kind kind = Kind::kByte;
  int byte = 0;      // one GETCH byte (kByte)
  std::string name;  // snapshot name (kSnap)
};

// Parses a script into GETCH bytes and snapshot requests. On an unknown or unterminated
// name, or a byte outside ASCII or NUL (no key of the keyboard), returns false and leaves a
// message with the 1-based character position in *err.
bool parse_key_script(std::string_view script, std::vector<KeyEvent>* out, std::string* err);

}  // namespace torve
