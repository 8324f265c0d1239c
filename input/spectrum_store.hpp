// The in-memory spectrum store: per-slot data in reading order, per-position data in
// ascending pump-frequency order, and the current spectrum with its working record.
// Arrays are 1-based like the quantities they hold (element 0 unused), sized once.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace torve {

constexpr int MAXSPC = 1000;
constexpr int MAXPTS = 4096;

struct SpectrumStore {
  SpectrumStore();

  // Per slot k = 1..NSPEC (reading order).
  std::vector<std::string> TBLOCK;          // 256 characters
  std::vector<std::array<int16_t, 33>> KP;  // KP[k][1..32]
  std::vector<std::array<double, 25>> RP;   // RP[k][1..24]
  std::vector<int32_t> IDAT_;               // use IDAT(k)[i], i = 1..NPTSK[k]
  std::vector<int16_t> NPTSK, NSKIPB, NSKIPE;
  std::vector<float> XSTEPK, YSTEPK;
  std::vector<int32_t> NAVERK;
  std::vector<std::string> SPTITL, SAMPLE, TMDATE;  // 50, 20, 20 characters
  std::vector<double> DELAYK;
  std::vector<int32_t> IDMIN, IDMAX;

  // Per position p = 1..NSPEC (pump-frequency order after ordering).
  std::vector<double> FPUMP;
  std::vector<int16_t> INDX;
  std::vector<std::string> FILNAM;           // full file name as found in the directory
  std::vector<std::array<float, 8>> AMPSEG;  // AMPSEG[p][1..7]
  std::vector<int16_t> ICOLK;

  // Store-wide values and the current spectrum.
  int32_t NSPEC = 0;
  std::string SRCDSC;
  float YSTEP = 0, XSTEP = 0;
  int32_t NPTS = 0, NSKB = 0, NSKE = 0, NAVER = 0;
  std::vector<int32_t> IWORK, IWORK0;  // IWORK[1..MAXPTS]
  // How often IWORK was changed (loaded, weighted, background-subtracted, restored): a
  // spectrum transformed from it can tell whether the record still stands as it was.
  uint64_t IWORK_changes = 0;
  // The slot whose stored cutoffs NSKIPB, NSKIPE were last taken as the current NSKB,
  // NSKE (0: none yet).
  int cutoffs_slot = 0;

  int32_t* IDAT(int k) { return IDAT_.data() + static_cast<size_t>(k) * (MAXPTS + 1); }
  const int32_t* IDAT(int k) const { return IDAT_.data() + static_cast<size_t>(k) * (MAXPTS + 1); }
  // The 12-character file-name field: the first 12 characters, blank-padded.
  std::string filnam12(int p) const;
  // IWORK(1..NPTS) back to the record as loaded, IWORK0 (undoing background subtraction
  // and decay weighting).
  void restore_IWORK();
  // Counts a change of IWORK made from outside the store's own operations.
  void IWORK_changed() { ++IWORK_changes; }
  // The current cutoffs NSKB, NSKE from the stored ones of slot k.
  void load_cutoffs(int k);
};

}  // namespace torve
