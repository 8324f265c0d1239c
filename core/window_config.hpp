// The window the configuration asks for: drawing area size and text typeface.
#pragma once

#include <cstdint>
#include <string>

namespace torve {

struct WindowConfig {
  int width = 800;
  int height = 540;
  std::string typeface = "Courier New";
  uint32_t attributes = 0;
  bool font_requested = false;  // false: the service's own default text font
};

}  // namespace torve
