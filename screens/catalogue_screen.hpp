// The line catalogue in the window: key M of the Summary screen searches every spectrum,
// writes the catalogue file and lists the lines one a row; ENTER opens the highlighted
// line's best spectrum on the FFT screen, centred on the line. The catalogued lines are
// marked on the frequency axis of the Summary screen until the next search.
#pragma once

#include <string>

#include "display/display.hpp"
#include "processing/line_search.hpp"
#include "state/program_state.hpp"

namespace torve {

// Colour of the catalogue's ticks on a frequency axis.
constexpr int kCatalogueTickColour = 10;

// Key M: the search with a running count (the window stays live), the file
// torve_catalogue.txt in DIRNAM (a failure shown, the catalogue kept all the same), then
// the catalogue screen. The catalogue stays in ps.catalogue.
void line_catalogue(ProgramState& ps, Display& d, const std::string& DIRNAM);

// The catalogue screen on ps.catalogue; returns on ESC.
void catalogue_screen(ProgramState& ps, Display& d);

// One row of the list (80 characters): number, frequency, error, splitting, signal-to-noise
// ratio, FWHH, sightings and file of line i (0-based).
std::string catalogue_row(const ProgramState& ps, int i);

// Vertical ticks from y0 to y1 (window coordinates) at the catalogued lines that lie within
// fleft..fright MHz, in kCatalogueTickColour; the graphics colour is 15 afterwards.
void draw_catalogue_ticks(Display& d, const LineCatalogue& cat, double fleft, double fright,
                          double y0, double y1);

}  // namespace torve
