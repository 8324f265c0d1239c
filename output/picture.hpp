// Pictures of the window: ctrl-P on a plot screen writes what the window shows as a PNG
// file into the spectra directory, the same picture as a snapshot of a scripted run.
#pragma once

#include <string>
#include <string_view>

#include "display/display.hpp"

namespace torve {

// The key: ctrl-P.
inline constexpr int kPictureKey = 16;

// The names of the pictures of the screens that show no spectrum of their own.
inline constexpr const char* kSummaryPicture = "torve_summary.png";
inline constexpr const char* kInterferogramsPicture = "torve_interferograms.png";
inline constexpr const char* kCataloguePicture = "torve_catalogue.png";
inline constexpr const char* kBroadbandPicture = "syntspec_torve.png";

// Writes the window as it stands to `name` in the spectra directory DIRNAM through the
// file writer, then says so on row 2 until the next key; a file that cannot be written is
// named there with the reason in the error colours (and on standard error in scripted
// runs), an earlier picture of that name staying as it was. True when it was written.
bool save_picture(Display& d, const std::string& DIRNAM, std::string_view name);

}  // namespace torve
