// WRIFID: saves the working interferogram, after any background subtraction or decay
// weighting, as a ".FFT standard file": a 157-byte header built from the spectrum's stored
// parameters, then the points as 32-bit integers. A dialog in the console stream proposes
// the name, asks before replacing a file, stamps and lets the user edit the comment and
// the sample text, and names the file written.
#pragma once

#include <cstdint>
#include <string>

#include "display/display.hpp"
#include "input/spectrum_store.hpp"

namespace torve {

// Size of the header before the points.
constexpr int kFidHeaderBytes = 157;

// What the file is made of: the spectrum at frequency-order `position`, held in store slot
// `slot`, with the working record and the cutoffs of the current visit.
struct FidSource {
  int position = 0, slot = 0;
  const int32_t* IWORK = nullptr;  // IWORK(1..npts), element 0 unused
  int32_t npts = 0;                // points written (NPTSK of the slot, as far as it is held)
  int32_t NSKB = 0, NSKE = 0;      // current cutoffs
  float xstep_us = 0;              // point spacing in microseconds
};

// The bytes of the file for `src`, with the slot's stored SAMPLE, SPTITL (its first 42
// characters), TMDATE, NAVERK, YSTEPK and the pump frequency of the position.
std::string fid_file_bytes(const SpectrumStore& st, const FidSource& src);

// The dialog and the file. Names typed by the user, like the proposed one (the spectral
// file's name with ".fft"), are taken relative to `dir`, the spectra directory (empty:
// the current directory); "/" separates directories; a name longer than 50 characters is
// asked again. A taken name is replaced only when the user says so, and never when it is
// a spectral file or cannot be replaced (write-protected, not a regular file): a message
// says why and another name is asked for. Changes the slot's SPTITL (the delay and
// pressure stamp, or the comment typed) and SAMPLE in the store once the name is settled;
// the file is created only after that. Continues the console stream without clearing it;
// the caller redraws. Returns whether the file was written; a file that cannot be written
// is reported with its reason, and an earlier file of that name stays as it was.
bool WRIFID(Display& d, SpectrumStore& st, const std::string& dir, const FidSource& src);

}  // namespace torve
