// Plain-text dumps for other programs: the displayed window of the spectrum (".fre"), the
// interferogram with its cutoffs marked (".int"), and the confirmation screen every dump
// shows once its file is written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "display/display.hpp"
#include "input/spectrum_store.hpp"
#include "processing/point_range.hpp"
#include "state/program_state.hpp"

namespace torve {

// Where a dump of the spectrum at frequency-order `position` goes: its full file name
// with `extension` (".int", ".fre") appended, in directory `dir` (the spectra directory;
// an empty `dir` means the current directory).
std::string dump_path(const std::string& dir, const SpectrumStore& st, int position,
                      std::string_view extension);

// The screen that names the written file: "Data has been written to file:" with the name,
// and that it holds the current `what` ("FFT" or "interferogram") as a multi-column
// printout. Waits for ENTER and clears the window; the caller redraws its screen.
void show_dump_confirmation(Display& d, const std::string& file_name, std::string_view what);

// The range IMIN..IMAX of the points in use of the spectrum on the FFT screen: the one the
// Single interferogram screen found in this visit of the FFT screen, or, when that screen
// has not been drawn in this visit, the one its drawing would find now (from IWORK and the
// current cutoffs). Never the range of another spectrum, never 0..0.
PointRange interferogram_range(const ProgramState& ps);

// The factor of the spectrum dump: 1 for U; for Y (`scaled`) YSTEP x 1000 x (IMAX - IMIN)
// / m in single precision, m the largest SPEC value of the whole spectrum, so that the
// highest point becomes the interferogram's range in millivolts. 0 when m is 0.
float spectrum_dump_scale(const ProgramState& ps, bool scaled);

// The ".fre" text of the display spectrum SPEC of the spectrum at `position` on the FFT
// screen: a header with the mode, the pump frequency and the displayed maximum VMAX, then
// one line per point inside the window XLEFT..XRIGHT with its absolute frequency (MHz)
// and s x SPEC, then the closing line.
std::string spectrum_dump_text(const ProgramState& ps, int position, float s);

// Keys U and Y of the FFT screen: writes the ".fre" file (Y: scaled) into the spectra
// directory (ps.DIRNAM) and shows the confirmation screen; a file that cannot be written is
// reported instead, and any earlier file of that name stays as it was. Returns whether the
// file was written. The caller redraws its screen.
bool dump_spectrum(Display& d, const ProgramState& ps, int position, bool scaled);

// The ".int" text of the current record (IWORK(1..NPTS) with the cutoffs NSKB, NSKE, the
// point spacing XSTEP and the volts per unit YSTEP) of the spectrum at `position`, with
// the range IMIN..IMAX of the points in use: a header, then one line per point with its
// time and its voltage in the "used for FFT" or the "excluded" column; the two boundary
// points stand in both.
std::string interferogram_dump_text(const SpectrumStore& st, int position, int32_t IMIN,
                                    int32_t IMAX);

// Key U of the Single interferogram screen: writes the ".int" file of the current record
// into the spectra directory (ps.DIRNAM) and shows the confirmation screen; a file that
// cannot be written is reported instead, and any earlier file of that name stays as it
// was. Returns whether the file was written. The caller redraws its screen.
bool dump_interferogram(Display& d, const ProgramState& ps, int position);

}  // namespace torve
