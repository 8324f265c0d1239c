// The FFT engine: the current interferogram, less its cutoffs, filled up to a power of two,
// zero-filled by 2**n, windowed and transformed into a power spectrum from zero to the
// Nyquist frequency.
#pragma once

#include <cstdint>
#include <span>

#include "display/console.hpp"
#include "input/spectrum_store.hpp"
#include "processing/fft_state.hpp"
#include "processing/four1.hpp"

namespace torve {

// Transforms the current record of the store (IWORK, NPTS, NSKB, NSKE, XSTEP). The form
// follows fs.NFFT and fs.NFCALL: NFFT < 0 silent with n = -NFFT; otherwise the default
// form (n = 4, after the increment NFCALL == 1) or the dialog asking for n, both reporting
// on the console. Leaves NFFT = n used, NFILL, Total_Npts, NSP, DFFT and PWR(1..NSP).
void FFTEXE(FftState& fs, const SpectrumStore& st, Console& con);

// The same on an explicit record: IWORK holds the points at 1..NPTS (element 0 unused).
// Cutoffs below 0 count as 0 and NPTS is limited to the points IWORK holds, so nothing
// outside the record is read. Cutoffs that leave no point transform a record of zeros
// (the interactive forms say so in an extra line).
void FFTEXE(FftState& fs, std::span<const int32_t> IWORK, int32_t NPTS, int32_t NSKB, int32_t NSKE,
            float XSTEP, Console& con);

// The silent form with the filling parameter n >= 0 given directly (lowered while the
// record does not fit), so that n = 0, which a negated NFFT cannot ask for, is also
// repeated silently. Leaves the same values as FFTEXE; NFCALL is counted as there.
void FFTEXE_silent(FftState& fs, const SpectrumStore& st, int32_t n);

// The spectrum estimator: packs XREC(1..2M) into CBUF (real parts XREC(j), imaginary parts
// XREC(M+j) for j <= M), applies the triangular window, transforms 2M complex entries and
// folds the power of entries J and 2M+2-J into PWR(1..M), divided by 4M times the window
// energy. Unless silent it prints the line with the 3*M values consumed.
void SPCTRM(FftState& fs, int M, bool silent, Console& con);

}  // namespace torve
