// The line catalogue file: comment lines that say how the catalogue was made and define its
// numbers, the column names, then one fixed-width line per catalogued line in frequency
// order, written into the spectra directory.
#pragma once

#include <string>

#include "input/spectrum_store.hpp"
#include "processing/line_search.hpp"

namespace torve {

inline constexpr char kCatalogueName[] = "torve_catalogue.txt";

// The file in the spectra directory DIRNAM.
std::string catalogue_path(const std::string& DIRNAM);

// The comment lines, each starting with "!", the last one naming the columns.
std::string catalogue_header(const LineCatalogue& cat, const std::string& DIRNAM);
// One data line (no line end): frequency, error, splitting, signal-to-noise ratio, FWHH,
// height, sightings, pump frequency and file of the best sighting.
std::string catalogue_line(const CatalogueLine& line, const SpectrumStore& st);
// The whole file.
std::string catalogue_text(const LineCatalogue& cat, const SpectrumStore& st,
                           const std::string& DIRNAM);

}  // namespace torve
