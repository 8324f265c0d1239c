// Pictures of the canvas as 8-bit RGB PNG files (snapshots), and reading them back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "display/canvas.hpp"

namespace torve {

// The version of the libpng library loaded at run time.
std::string libpng_version();

// Writes the canvas in the palette's colours through the program's file writer.
bool write_png(const std::string& path, const Canvas& canvas, std::string* err);

// Reads any PNG as 0xRRGGBB pixels, row by row from the top.
bool read_png_rgb(const std::string& path, int* w, int* h, std::vector<uint32_t>* rgb,
                  std::string* err);

}  // namespace torve
