/*
 * Weights the working interferogram by exp(i / NTAU), point by point in double precision, and runs
 * the dialog that chooses NTAU. decay_weighted computes one point; apply_decay applies it in place
 * over IWORK(1..NPTS), so repeated calls compound. load_weighted_record fills both IWORK and
 * IWORK0 from a store slot but weights only IWORK, leaving IWORK0 as the unweighted copy that a
 * dialog answer of 0 copies back.
 */
#include "processing/decay.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/fmt.hpp"

namespace torve {

int32_t decay_weighted(int32_t v, int i, int32_t NTAU) {
  if (NTAU == 0) return v;
  // Example: i = 500 and NTAU = -100 give e = -5, a weight of about 0.0067; i = 2000 and NTAU =
  // 100 give e = 20, which the clamp lowers to 10.
  double e = static_cast<double>(i) / static_cast<double>(NTAU);
  if (std::fabs(e) > kDecayExponentLimit) e = std::copysign(kDecayExponentLimit, e);
  // trunc rounds toward zero, so 7.9 becomes 7 and -7.9 becomes -7 before the range check.
  const double w = std::trunc(static_cast<double>(v) * std::exp(e));
  // A large point times a weight near e**10 can leave the 32-bit range: saturate.
  if (w >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (w <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(w);
}

void apply_decay(int32_t* IWORK, int32_t NPTS, int32_t NTAU) {
  if (NTAU == 0) return;
  for (int i = 1; i <= NPTS; ++i) IWORK[i] = decay_weighted(IWORK[i], i, NTAU);
}

void load_weighted_record(SpectrumStore& st, int k, int32_t NTAU) {
  // The clamp keeps the copies inside IWORK's MAXPTS points, even when the slot's count is
  // negative or too large.
  st.NPTS = std::clamp<int32_t>(st.NPTSK[k], 0, MAXPTS);
  st.load_cutoffs(k);
  const int32_t* src = st.IDAT(k);
  std::copy(src + 1, src + 1 + st.NPTS, st.IWORK.begin() + 1);
  std::copy(src + 1, src + 1 + st.NPTS, st.IWORK0.begin() + 1);
  // This call comes before the weighting; the store overload of apply_decay calls it again when
  // NTAU is not 0.
  st.IWORK_changed();
  if (NTAU != 0) apply_decay(st, NTAU);
}

namespace {

// Width of the typed answer's field.
constexpr int kAnswerField = 5;

void print_question(Console& con, int32_t NPTS, int32_t NTAU) {
  const std::string indent5(5, ' ');
  const std::string indent12(12, ' ');
  std::string t;
  t += " \n";
  t += "_____MODIFY APPARENT RELAXATION TIME" + std::string(44, '_') + "\n";
  t += "\n\n";
  t += indent5 + "This option multiplies the interferogram by an additional exponential\n";
  t += indent5 + "decay factor.  Its decay half-time is to be specified as the number\n";
  t += indent5 + "of interferogram points:\n";
  t += "\n";
  t += indent5 + "- positive values amplify the interferogram tail, improving resolution,\n";
  t += indent5 + "- negative values attenuate the interferogram tail, improving S/N,\n";
  t += indent5 + "- negative values from -1 to -10 define tau=-npts/1 to -npts/10,\n";
  t += indent5 + "- zero uses the original intrerferogram\n";
  t += "\n\n";
  t += indent12 + "Number of points in the interferogram ..." + fmt::I(NPTS, 5) + "\n";
  t += indent12 + "Number of points for halfdecay .........." + fmt::I(NTAU, 5) + "\n";
  t += "\n";
  t += indent12 + "New halfdecay points .................... ";
  con.write(t);
}

}  // namespace

DecayAnswer decay_dialog(Console& con, const std::function<void()>& clear_text, int32_t* IWORK,
                         const int32_t* IWORK0, int32_t NPTS, int32_t& NTAU) {
  for (;;) {
    if (clear_text) clear_text();
    print_question(con, NPTS, NTAU);
    std::string line;
    const bool entered = con.read_answer(&line);
    if (!entered || line.find_first_not_of(' ') == std::string::npos) return DecayAnswer::kKept;
    std::vector<long long> f;
    if (!fmt::read_int_fields(line, kAnswerField, 1, &f)) continue;
    const long long v = f[0];
    if (v == 0) {
      // Copying IWORK0 back undoes every earlier weighting, not only the last one.
      for (int i = 1; i <= NPTS; ++i) IWORK[i] = IWORK0[i];
      NTAU = 0;
      return DecayAnswer::kRestored;
    }
    // Answers 1 to 10 are not accepted, so the question is asked again.
    if (v >= 1 && v <= 10) continue;
    if (v >= -10 && v <= -1) {
      // The integer division truncates toward zero: NPTS = 1024 and v = -3 give NTAU = -341.
      NTAU = static_cast<int32_t>(NPTS / v);
      // Fewer than 10 points: tau below one point; keep a decaying weight rather than
      // turning the weighting off without saying so.
      if (NTAU == 0) NTAU = -1;
    } else {
      NTAU = static_cast<int32_t>(v);  // a 5-character field keeps v within -9999..99999
    }
    apply_decay(IWORK, NPTS, NTAU);
    return DecayAnswer::kWeighted;
  }
}

}  // namespace torve
