// Decay-rate modification: the weights against a plain double computation, the exponent
// limit, saturation, compounding, and the answers of the "n.tau" dialog.
#include "processing/decay.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "support/recording_console.hpp"

namespace torve {
namespace {

// Reference weight: exponent i/ntau limited to +-10, product truncated toward zero and
// held within the 32-bit range.
long long reference(long long v, int i, int ntau) {
  // The exponent is formed in double precision before it is limited. With ntau = 11 it reaches
  // exactly 10 at i = 110, so ExponentIsLimitedToTen expects every point from 110 on to hold the
  // capped value. Point 109, with exponent 9.909, stays below it.
  double e = double(i) / double(ntau);
  if (e > 10) e = 10;
  if (e < -10) e = -10;
  // Truncation toward zero treats both signs alike, so 97000 and -97000 give results of equal
  // magnitude. The clamp below acts only after truncation: 2000000000 * e^10 is about 4.4e13 and
  // becomes INT32_MAX.
  const long long w = static_cast<long long>(std::trunc(double(v) * std::exp(e)));
  return std::clamp<long long>(w, INT32_MIN, INT32_MAX);
}

// Index 0 stays 0, and the points alternate in sign with growing magnitude, e.g. w[1] = 1037, w[2]
// = -1074, w[4096] = -152552. With ntau = 11 the last of these times e^10 is about -3.36e9, so the
// ramp also drives the weighting into saturation.
std::vector<int32_t> ramp(int npts) {
  std::vector<int32_t> w(npts + 1, 0);
  for (int i = 1; i <= npts; ++i) w[i] = (i % 2 ? 1 : -1) * (1000 + 37 * i);
  return w;
}

TEST(Decay, WeightsMatchADoubleComputation) {
  // Both signs are covered. With -409 and -11 the exponent passes -10 before point 4096 (4096 /
  // -409 is -10.01). With 500 it never reaches the limit (at most 8.19), and with -4096 it ends
  // exactly at -1.
  for (int ntau : {-4096, -1000, -409, -11, 11, 500, 4096}) {
    const int npts = 4096;
    std::vector<int32_t> w = ramp(npts);
    const std::vector<int32_t> orig = w;
    apply_decay(w.data(), npts, ntau);
    for (int i = 1; i <= npts; ++i)
      ASSERT_EQ(w[i], reference(orig[i], i, ntau)) << "NTAU " << ntau << " point " << i;
    // Only points 1..npts of the 1-based array may change.
    EXPECT_EQ(w[0], 0);
  }
}

TEST(Decay, LastPointOfAFullDecayIsDividedByE) {
  const int npts = 2000;
  std::vector<int32_t> w(npts + 1, 1000000);
  // With ntau = -npts the exponent is exactly -1 at the last point and -1/2000 at the first.
  apply_decay(w.data(), npts, -npts);
  EXPECT_EQ(w[npts], static_cast<int32_t>(1000000 / std::exp(1.0)));  // 367879
  EXPECT_EQ(w[1], static_cast<int32_t>(1000000 * std::exp(-1.0 / npts)));
}

TEST(Decay, ExponentIsLimitedToTen) {
  const int npts = 300;
  std::vector<int32_t> w(npts + 1, 1000);
  apply_decay(w.data(), npts, 11);
  const int32_t e10 = static_cast<int32_t>(1000 * std::exp(10.0));  // 22026465
  for (int i = 110; i <= npts; ++i) ASSERT_EQ(w[i], e10) << i;
  EXPECT_LT(w[109], e10);
  // Here the exponent -300/11 is limited to -10, so the last point is 1e8 * e^-10 truncated, about
  // 4539.
  std::vector<int32_t> d(npts + 1, 100000000);
  apply_decay(d.data(), npts, -11);
  EXPECT_EQ(d[npts], static_cast<int32_t>(100000000 * std::exp(-10.0)));
}

TEST(Decay, ValuesOutsideTheIntegerRangeSaturate) {
  const int32_t big = 2000000000;
  EXPECT_EQ(decay_weighted(big, 200, 11), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(decay_weighted(-big, 200, 11), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(decay_weighted(97000, 200, 11), reference(97000, 200, 11));  // 2136567... fits
  EXPECT_EQ(decay_weighted(-97000, 200, 11), reference(-97000, 200, 11));
  // The exponent 1 / -5 = -0.2 shrinks the most negative 32-bit value, so no clamp is reached, but
  // the largest-magnitude input still passes through the conversion.
  EXPECT_EQ(decay_weighted(std::numeric_limits<int32_t>::min(), 1, -5),
            reference(std::numeric_limits<int32_t>::min(), 1, -5));
  // With ntau = 0 the value must come back unchanged; the reference function is not used here
  // because it would divide by zero.
  EXPECT_EQ(decay_weighted(12345, 7, 0), 12345);  // no weighting
}

TEST(Decay, SecondWeightingCompounds) {
  const int npts = 1024;
  std::vector<int32_t> w = ramp(npts);
  const std::vector<int32_t> orig = w;
  // The second pass weights the already truncated output of the first, so the reference below is
  // nested rather than computed with a doubled exponent.
  apply_decay(w.data(), npts, -300);
  apply_decay(w.data(), npts, -300);
  for (int i = 1; i <= npts; ++i)
    ASSERT_EQ(w[i], reference(reference(orig[i], i, -300), i, -300)) << i;
  // Up to the truncations, the weights are squared.
  EXPECT_NEAR(w[900], orig[900] * std::exp(-6.0), 2.0);
}

// iwork0 holds the untouched ramp and iwork a working copy raised by 5. A restore therefore shows
// as iwork equal to iwork0 again, while a weighting acts on the shifted values.
struct Record {
  static constexpr int kNpts = 1200;
  std::vector<int32_t> iwork, iwork0;
  Record() : iwork0(ramp(kNpts)) {
    iwork = iwork0;
    for (int i = 1; i <= kNpts; ++i) iwork[i] += 5;  // as after a background subtraction
  }
};

struct AnswerCase {
  std::vector<std::string> answers;  // typed lines, the last one accepted
  int32_t ntau_before;
  int32_t ntau_after;
  bool restored;
};

class DecayDialogTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(DecayDialogTest, Answers) {
  const AnswerCase& c = GetParam();
  Record rec;
  const std::vector<int32_t> before = rec.iwork;
  testing::RecordingConsole con;
  for (const std::string& a : c.answers) con.answers.push_back(a);
  int clears = 0;
  int32_t ntau = c.ntau_before;
  const DecayAnswer got = decay_dialog(
      con, [&] { ++clears; }, rec.iwork.data(), rec.iwork0.data(), Record::kNpts, ntau);
  EXPECT_EQ(con.reads, static_cast<int>(c.answers.size()));
  EXPECT_EQ(clears, con.reads);
  EXPECT_EQ(ntau, c.ntau_after);
  if (c.restored) {
    EXPECT_EQ(got, DecayAnswer::kRestored);
    EXPECT_EQ(rec.iwork, rec.iwork0);
  } else {
    EXPECT_EQ(got, DecayAnswer::kWeighted);
    for (int i = 1; i <= Record::kNpts; ++i)
      ASSERT_EQ(rec.iwork[i], reference(before[i], i, c.ntau_after)) << i;
  }
}

// "0" restores and sets ntau to 0. Answers -1 to -10 become npts divided by the answer, so -1
// gives -1200 and -10 gives -120. The answers -11, 11 and 2500 are taken as typed, leading blanks
// allowed. The answers 1, 10, "abc" and "5x" are asked again, so that row needs five reads.
INSTANTIATE_TEST_SUITE_P(
    Table, DecayDialogTest,
    ::testing::Values(AnswerCase{{"0"}, -300, 0, true}, AnswerCase{{"-1"}, 0, -1200, false},
                      AnswerCase{{"-7"}, 0, -171, false},  // 1200 / -7 toward zero
                      AnswerCase{{"-10"}, 0, -120, false}, AnswerCase{{"-11"}, 0, -11, false},
                      AnswerCase{{"   11"}, 0, 11, false}, AnswerCase{{"2500"}, 0, 2500, false},
                      AnswerCase{{"1", "10", "abc", "5x", "-400"}, 0, -400, false},
                      // Longer than the field of 5: asked again, not cut to -3000.
                      AnswerCase{{"-3000123", "-12345", "-1234"}, 0, -1234, false}));

// ENTER alone or ESC leaves the dialog with the record and n.tau as they were: a
// background subtraction (the +5 of Record) stays, nothing is restored or weighted.
TEST(DecayDialog, EmptyAnswerOrEscKeepsTheRecord) {
  // An empty line, a line of blanks and ESC must each end the dialog after one read with kKept,
  // ntau still -300 and iwork unchanged.
  for (const std::string answer : {"", "     ", testing::RecordingConsole::kEsc}) {
    SCOPED_TRACE("[" + answer + "]");
    Record rec;
    const std::vector<int32_t> before = rec.iwork;
    testing::RecordingConsole con;
    con.answers = {answer};
    int32_t ntau = -300;
    EXPECT_EQ(decay_dialog(con, nullptr, rec.iwork.data(), rec.iwork0.data(), Record::kNpts, ntau),
              DecayAnswer::kKept);
    EXPECT_EQ(con.reads, 1);
    EXPECT_EQ(ntau, -300);
    EXPECT_EQ(rec.iwork, before);
  }
}

// With npts = 5 the answer -10 would give 5 / -10 = 0 toward zero. The dialog is expected to use
// -1 instead, so w[5] becomes 100 * e^-5 truncated, which is 0.
TEST(DecayDialog, ShortRecordNeverTurnsTheWeightingOffSilently) {
  std::vector<int32_t> w(6, 100), w0(6, 100);
  testing::RecordingConsole con;
  con.answers = {"-10"};  // 5 / -10 would be 0
  int32_t ntau = 0;
  decay_dialog(con, nullptr, w.data(), w0.data(), 5, ntau);
  EXPECT_EQ(ntau, -1);
  EXPECT_EQ(w[5], reference(100, 5, -1));
}

TEST(DecayDialog, QuestionText) {
  Record rec;
  testing::RecordingConsole con;
  con.answers = {"7", "-11"};
  int32_t ntau = -250;
  decay_dialog(con, nullptr, rec.iwork.data(), rec.iwork0.data(), Record::kNpts, ntau);
  const std::string head =
      " \n_____MODIFY APPARENT RELAXATION TIME" + std::string(44, '_') +
      "\n\n\n"
      "     This option multiplies the interferogram by an additional exponential\n"
      "     decay factor.  Its decay half-time is to be specified as the number\n"
      "     of interferogram points:\n"
      "\n"
      "     - positive values amplify the interferogram tail, improving resolution,\n"
      "     - negative values attenuate the interferogram tail, improving S/N,\n"
      "     - negative values from -1 to -10 define tau=-npts/1 to -npts/10,\n"
      "     - zero uses the original intrerferogram\n"
      "\n\n";
  // The answer 7 is echoed after the prompt. As a positive value from 1 to 10 it is rejected, so
  // the repeated question still shows -250, because -11 has not yet been accepted.
  const std::string first = head +
                            "            Number of points in the interferogram ... 1200\n"
                            "            Number of points for halfdecay .......... -250\n"
                            "\n"
                            "            New halfdecay points .................... 7\n";
  ASSERT_GE(con.text.size(), first.size());
  EXPECT_EQ(con.text.substr(0, first.size()), first);
  // The repeated question shows the value still in force.
  EXPECT_NE(con.text.find("halfdecay .......... -250\n", first.size()), std::string::npos);
}

}  // namespace
}  // namespace torve
