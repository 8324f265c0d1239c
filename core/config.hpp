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
  kReadError,    // ended early or held a non-numeric value where a number belongs
};

struct ConfigResult {
  ConfigStatus status = ConfigStatus::kMissing;
  WindowConfig window;  // defaults unless status is kRead
  int IFOUND = 0;       // 1 when the file was read
  int bad_code = 0;     // for kIllegalCode
  int line = 0;         // for kReadError: the 1-based line number (0: the file as a whole)
  std::string problem;  // for kReadError: what was wrong
  std::string path;     // the path looked up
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
