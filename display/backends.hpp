// The platforms beneath the window service, chosen once at start-up.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "display/display.hpp"

namespace torve {

// Keys from a key script, snapshots into snap_dir. Null (and *err) when the script does
// not parse.
std::unique_ptr<Backend> make_headless_backend(const std::string& script,
                                               const std::string& snap_dir, std::string* err);

// A fixed-size SDL2 window whose drawing area is width x height pixels. Null (and *err)
// when no window can be opened.
std::unique_ptr<Backend> make_sdl_backend(int width, int height, std::string* err);

// A library the window service runs with, and the version of it that was loaded.
struct LibraryVersion {
  std::string name;
  std::string version;
};
// SDL2, FreeType, fontconfig and libpng, as loaded at run time (not as compiled against).
// Opens no window.
std::vector<LibraryVersion> library_versions();
// The SDL2 part of it (from the window backend, the one file that includes SDL).
std::string sdl_version();

}  // namespace torve
