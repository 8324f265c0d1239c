// The configuration file: window width and height, typeface and extended font attribute
// codes, and where it is looked up.
#pragma once

#include <cstdint>
#include <string>

#include "core/window_config.hpp"

namespace torve {

enum class ConfigStatus {
  kRead,         // file read; the window uses its values
  kMissing,      // no file: default window, default text font
  kIllegalCode,  // an attribute code outside 1..15
  kReadError,    // not a regular file, ended early, or a code that is not a number
};

// The window sizes a configuration file may ask for: the 80 x 30 text grid stays legible.
inline constexpr int kMinWindowWidth = 640, kMinWindowHeight = 400, kMaxWindowSide = 16384;

struct ConfigResult {
  ConfigStatus status = ConfigStatus::kMissing;
  WindowConfig window;  // defaults unless status is kRead
  int IFOUND = 0;       // 1 when the file was read
  int bad_code = 0;     // for kIllegalCode
  int line = 0;         // for kReadError: the 1-based line number (0: the file as a whole)
  std::string problem;  // for kReadError: what was wrong
  std::string path;     // the path looked up
  // kMissing for a file that is there but cannot be opened: why (the title screen says so).
  std::string unreadable;
  // kRead with a window size that cannot be used (no number, outside the limits above, a
  // comment line where the height belongs): what was found, and on which line. The
  // window then has the default size.
  std::string size_problem;
  int size_line = 0;
};

// $XDG_CONFIG_HOME/torve/torve.cfg, else ~/.config/torve/torve.cfg.
std::string default_config_path();
// The sum each attribute code 1..15 adds to FNTATT.
uint32_t font_attribute_value(int code);
// Reads the file at path.
ConfigResult read_config(const std::string& path);
// A configuration file to start from: every setting at its default, each value in its
// columns, comments that say where values go and which attribute codes there are.
std::string config_template();

}  // namespace torve
