// Reading a measurement campaign: every spectral file of a directory into the spectrum
// store, each with its amplitude profile, ordered by pump frequency.
#pragma once

#include <cstdint>
#include <string>

#include "display/console.hpp"
#include "input/spectrum_store.hpp"

namespace torve {

// The smoothing interval used to measure freshly read spectra.
constexpr int kProfileSmoothN = 51;

// Lists the candidates of `dir` (INPSPE), reads them (read_listed) and, with more than one
// spectrum, orders the store (SORTH). Returns NSPEC (0 when no file was accepted), or -1
// with the reason in *err when the directory cannot be listed. `threads` as for
// read_listed.
int read_campaign(SpectrumStore& st, Console& con, const std::string& dir, std::string* err,
                  int threads = 0);

// Reads the n listed candidates FILNAM(1..n) of `dir` as READSPK does; each accepted file
// is kept in the next slot with its per-slot values, name, INDX and amplitude profile
// AMPSEG. Sets NSPEC, NPTS (the longest record) and SRCDSC. Does not order the store.
// Returns NSPEC. The files are read, background-subtracted and measured on `threads`
// threads (0: one for each core) and kept in listing order: the store, the console and
// the working record end the same whatever the number.
int read_listed(SpectrumStore& st, Console& con, const std::string& dir, int n, int threads = 0);

// The seven peak-to-peak amplitudes of the background-subtracted record iw(1..npts):
// range j runs from point nskb + 20 * (j - 4) to npts (starts below 1 repeat point 1), in
// millivolts: (max - min) * ystep * 1000 in single precision, max and min starting from
// -1.4e9 and 1.4e9. A start beyond npts takes no point and leaves
// (-1.4e9 - 1.4e9) * ystep * 1000.
void amplitude_profile(const int32_t* iw, int npts, int nskb, float ystep, float* ampseg);
// The same for IWORK(1..NPTS), NSKB and YSTEP of the store.
void amplitude_profile(const SpectrumStore& st, float* ampseg);

}  // namespace torve
