/*
 * Collects each display library's name with the version string loaded at run time, in a fixed
 * order.
 */
#include "display/backends.hpp"
#include "display/font.hpp"
#include "display/png_writer.hpp"

namespace torve {

std::vector<LibraryVersion> library_versions() {
  return {{"SDL2", sdl_version()},
          {"FreeType", freetype_version()},
          {"fontconfig", fontconfig_version()},
          {"libpng", libpng_version()}};
}

}  // namespace torve
