// The acquisition header of one spectrum: the header display of the FFT screen (key TAB),
// with its keys U (the full header as a ".hdr" text listing) and S (the FID save), and the
// listing's text.
#pragma once

#include <string>

#include "display/display.hpp"
#include "input/spectrum_store.hpp"
#include "state/program_state.hpp"

namespace torve {

// The ".hdr" listing of the spectrum at frequency-order `position`, held in store slot
// `slot`: the text block in four parts of 64 characters, comment, sample and date, the KP
// and RP blocks with their labels, and the stored point range IDMIN..IDMAX.
std::string header_file_text(const SpectrumStore& st, int position, int slot);

// The header display for the spectrum on the FFT screen (the store's current record).
// U writes the listing into the spectra directory (ps.DIRNAM) and keeps reading keys;
// S saves the working record with WRIFID and returns; ENTER returns. A listing that
// cannot be written is reported with its reason. The caller redraws its screen.
void show_header(Display& d, ProgramState& ps, int position, int slot);

}  // namespace torve
