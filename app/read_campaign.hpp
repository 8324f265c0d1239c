// Reading a measurement campaign: every spectral file of a directory into the spectrum
// store, each with its amplitude profile, ordered by pump frequency.
#pragma once

#include <string>

#include "display/console.hpp"
#include "input/spectrum_store.hpp"

namespace torve {

// The smoothing interval used to measure freshly read spectra.
constexpr int kProfileSmoothN = 51;

// Lists the candidates of `dir` (INPSPE), reads them (read_listed) and, with more than one
// spectrum, orders the store (SORTH). Returns NSPEC (0 when no file was accepted), or -1
// with the reason in *err when the directory cannot be listed.
int read_campaign(SpectrumStore& st, Console& con, const std::string& dir, std::string* err);

// Reads the n listed candidates FILNAM(1..n) of `dir` with READSPK; each accepted file is
// kept in the next slot with its per-slot values, name, INDX and amplitude profile AMPSEG.
// Sets NSPEC, NPTS (the longest record) and SRCDSC. Does not order the store. Returns NSPEC.
int read_listed(SpectrumStore& st, Console& con, const std::string& dir, int n);

// The seven peak-to-peak amplitudes of the background-subtracted record IWORK(1..NPTS):
// range j runs from point NSKB + 20 * (j - 4) to NPTS (starts below 1 repeat point 1), in
// millivolts: (max - min) * YSTEP * 1000 in single precision. A start beyond NPTS takes no
// point and leaves (-1.4e9 - 1.4e9) * YSTEP * 1000.
void amplitude_profile(const SpectrumStore& st, float* ampseg);

}  // namespace torve
