// Decay-rate modification: the working interferogram multiplied by exp(i / NTAU), which
// changes the apparent relaxation time of the free-induction decay. NTAU > 0 amplifies the
// tail (narrower lines), NTAU < 0 attenuates it (better S/N), NTAU = 0 leaves it alone.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>

#include "display/console.hpp"
#include "input/spectrum_store.hpp"

namespace torve {

// The weight exponent never leaves -10..+10.
constexpr double kDecayExponentLimit = 10.0;

// One weighted point: v * exp(clamp(i / NTAU)) in double precision, truncated toward
// zero; results outside the 32-bit range saturate to INT32_MIN / INT32_MAX.
// NTAU = 0 returns v unchanged.
int32_t decay_weighted(int32_t v, int i, int32_t NTAU);

// Weights IWORK(1..NPTS) in place by exp(i / NTAU) (1-based, element 0 unused). It
// multiplies what IWORK holds now, so a second call compounds the weights. NTAU = 0 does
// nothing.
void apply_decay(int32_t* IWORK, int32_t NPTS, int32_t NTAU);
// The same on the current record of the store.
inline void apply_decay(SpectrumStore& st, int32_t NTAU) {
  apply_decay(st.IWORK.data(), std::min(st.NPTS, MAXPTS), NTAU);
  if (NTAU != 0) st.IWORK_changed();
}

// The record of store slot k as the FFT screen opens it: NPTS and the record's own cutoffs
// become the current values, its points go into IWORK and IWORK0, and IWORK is weighted
// by NTAU (any value but 0).
void load_weighted_record(SpectrumStore& st, int k, int32_t NTAU);

// What an accepted answer of the dialog did.
enum class DecayAnswer {
  kKept,      // empty answer or ESC: IWORK and NTAU as they were
  kRestored,  // 0: IWORK = IWORK0, NTAU = 0
  kWeighted,  // new NTAU applied to IWORK
};

// The "n.tau" dialog of the Single interferogram screen (key N). clear_text clears the
// text window; it is called before the question is printed, also on every repetition.
// Reads an integer in a field of 5 through the console:
//   empty, ESC   nothing changes
//   0            IWORK = IWORK0 (undoes a background subtraction too), NTAU = 0
//   -10 .. -1    NTAU = NPTS / v (toward zero; -1 if that is 0 for a very short record)
//   <= -11, >= 11  NTAU = v
//   1 .. 10, an unreadable answer or one longer than the field: the question is asked again.
// Every non-zero answer weights IWORK at once (compounding an earlier weighting).
DecayAnswer decay_dialog(Console& con, const std::function<void()>& clear_text, int32_t* IWORK,
                         const int32_t* IWORK0, int32_t NPTS, int32_t& NTAU);
// The same on the current record of the store.
inline DecayAnswer decay_dialog(Console& con, const std::function<void()>& clear_text,
                                SpectrumStore& st, int32_t& NTAU) {
  const DecayAnswer a = decay_dialog(con, clear_text, st.IWORK.data(), st.IWORK0.data(),
                                     std::min(st.NPTS, MAXPTS), NTAU);
  st.IWORK_changed();
  return a;
}

}  // namespace torve
