// State of the FFT engine: the filling parameter, the call counter, the work arrays and
// the power spectrum with its length and frequency step. Arrays are 1-based.
#pragma once

#include <cstdint>
#include <vector>

namespace torve {

constexpr int MAXFFT = 65536;

struct FftState {
  int32_t NFFT = 0;    // filling parameter n (negative on entry: silent with -n)
  int32_t NFCALL = 0;  // call counter; 1 after the increment selects the default form
  int32_t NFILL = 0;
  int32_t Total_Npts = 0;
  int32_t NSP = 0;  // Total_Npts / 2
  double DFFT = 0;  // kHz per PWR point
  std::vector<float> XREC = std::vector<float>(MAXFFT + 1, 0.0f);
  std::vector<float> WSEG = std::vector<float>(MAXFFT / 2 + 1, 0.0f);
  std::vector<float> CBUF = std::vector<float>(2 * MAXFFT + 1, 0.0f);
  std::vector<float> PWR = std::vector<float>(MAXFFT + 1, 0.0f);

  // Work space of the fast transform: CBUF split into real and imaginary parts (0-based).
  std::vector<float> FRE = std::vector<float>(MAXFFT, 0.0f);
  std::vector<float> FIM = std::vector<float>(MAXFFT, 0.0f);
  // Window energy of the estimator for half-length WINM (0: not yet computed). It depends
  // on M only, and its sequential single-precision sum is the slowest part to recompute.
  int32_t WINM = 0;
  float WINE = 0.0f;
};

}  // namespace torve
