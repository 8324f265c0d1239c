// The synthetic spectrum file: one header line with the settings of the synthesis, then
// one line of frequency and intensity per grid point, written into the spectra directory;
// and the short screen that says where it went.
#pragma once

#include <cstdint>
#include <string>

#include "display/display.hpp"
#include "processing/synthesis.hpp"
#include "state/program_state.hpp"

namespace torve {

constexpr char kSyntheticSpectrumName[] = "syntspec_torve.out";

// Line 1 (72 characters as a rule): spacing, width, the first and last interferogram
// points used (NSKB and NPTS - NSKE of the last spectrum used), the decay applied, the n
// its transform used and the mode label. A spacing, width or decay that does not fit
// its field is written in a wider one (more digits before the point, or for a spacing
// too fine for 3 decimals the decimals it needs), never as asterisks or as 0.000.
std::string synthesis_header(const SynthesisState& sy, const SynthesisOutcome& done, int32_t SMODE);

// The file in the spectra directory DIRNAM ("/" between them).
std::string synthetic_spectrum_path(const std::string& DIRNAM);

// Writes the header and SYN(1..NSYN), one point a line: the frequency, accumulated from
// SF0 - SDF by adding SDF before each line, as F10.4, and the intensity as 1PE12.4. The
// file appears complete or not at all. False (and the reason) on failure.
bool write_synthetic_spectrum(const std::string& path, const std::string& header,
                              const SynthesisState& sy, std::string* err);

// The file of the synthesis just run, with the settings of ps and what the synthesis did,
// at `path`. False (and the reason) on failure.
bool write_synthesis_file(const ProgramState& ps, const SynthesisOutcome& done,
                          const std::string& path, std::string* err);

// After a synthesis: writes the file into DIRNAM with the settings of ps and what the
// synthesis did, then continues the console below the running count with the completion
// screen (naming the spectra left out, if any), or the failure notice, and waits for
// ENTER.
void synthetic_spectrum_output(ProgramState& ps, Display& d, const std::string& DIRNAM,
                               const SynthesisOutcome& done);

}  // namespace torve
