// The FFT engine: FOUR1 against its reference loop and a double-precision DFT, the power
// spectrum against an independent double-precision computation, the fill lengths, the
// three forms with their reports, and the question for n.
#include "processing/fft.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/fmt.hpp"
#include "support/power_reference.hpp"
#include "support/recording_console.hpp"

namespace torve {
namespace {

using cd = std::complex<double>;
using testing::RecordingConsole;

// Callers ask for 2K + 1 floats so that index 0 is spare and 1..2K hold K complex values as real,
// imaginary pairs, the 1-based layout CBUF uses.
std::vector<float> random_floats(size_t n, unsigned seed, float lo = -1000.0f, float hi = 1000.0f) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> u(lo, hi);
  std::vector<float> v(n);
  for (auto& x : v) x = u(gen);
  return v;
}

// 1-based record of npts random integer points.
std::vector<int32_t> random_record(int npts, unsigned seed, int32_t amp = 30000) {
  // Index 0 stays 0, so the record is read 1-based like IWORK.
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int32_t> u(-amp, amp);
  std::vector<int32_t> r(static_cast<size_t>(npts) + 1, 0);
  for (int i = 1; i <= npts; ++i) r[i] = u(gen);
  return r;
}

// A direct O(n^2) DFT with the positive exponent sign, matching FOUR1 with isign = 1. Reducing j *
// k modulo n before the conversion keeps every angle within one turn, so large products do not
// cost precision in the double argument.
std::vector<cd> dft_direct(const std::vector<cd>& x) {
  const size_t n = x.size();
  const double pi = std::acos(-1.0);
  std::vector<cd> out(n);
  for (size_t k = 0; k < n; ++k) {
    cd sum = 0;
    for (size_t j = 0; j < n; ++j) {
      sum += x[j] *
             std::polar(1.0, 2.0 * pi * static_cast<double>((j * k) % n) / static_cast<double>(n));
    }
    out[k] = sum;
  }
  return out;
}

// ---------------------------------------------------------------- FOUR1

TEST(Four1, FastTransformIsBitIdenticalToReferenceLoop) {
  // For each power of two K up to MAXFFT and both signs, FOUR1 on CBUF and FOUR1_base with the
  // state's FRE and FIM arrays must reproduce FOUR1_plain bit for bit. memcmp compares the bit
  // patterns of the 2K floats from index 1, so even the sign of a zero must match.
  FftState fs;
  for (int K = 2; K <= MAXFFT; K *= 2) {
    for (int isign : {1, -1}) {
      std::vector<float> d = random_floats(2 * static_cast<size_t>(K) + 1, 100 + K);
      std::vector<float> ref = d;
      FOUR1_plain(ref.data(), K, isign);
      std::copy(d.begin(), d.end(), fs.CBUF.begin());
      FOUR1(fs, K, isign);
      ASSERT_EQ(0, std::memcmp(ref.data() + 1, fs.CBUF.data() + 1, sizeof(float) * 2 * K))
          << "K = " << K << ", sign " << isign;
      // The input is copied in again because FOUR1 has just transformed CBUF in place.
      std::copy(d.begin(), d.end(), fs.CBUF.begin());
      FOUR1_base(fs.CBUF.data(), K, isign, fs.FRE.data(), fs.FIM.data());
      ASSERT_EQ(0, std::memcmp(ref.data() + 1, fs.CBUF.data() + 1, sizeof(float) * 2 * K))
          << "base instruction set, K = " << K << ", sign " << isign;
    }
  }
}

TEST(Four1, SignedZerosAndInfinitiesFollowTheReferenceLoop) {
  // Special values expose any operation that is dropped or reordered (0*x, x-0, inf-inf).
  FftState fs;
  for (int K : {4, 64, 1024}) {
    std::vector<float> d(2 * static_cast<size_t>(K) + 1, 0.0f);
    // Every third entry is -0, every seventh entry not divisible by three is 1, the rest are +0,
    // and entry 5 is infinity. For example, entry 21 is -0 because the test for three comes first.
    for (int i = 1; i <= 2 * K; ++i) d[i] = (i % 3 == 0) ? -0.0f : (i % 7 == 0 ? 1.0f : 0.0f);
    d[5] = std::numeric_limits<float>::infinity();
    std::vector<float> ref = d;
    FOUR1_plain(ref.data(), K, 1);
    std::copy(d.begin(), d.end(), fs.CBUF.begin());
    FOUR1(fs, K, 1);
    ASSERT_EQ(0, std::memcmp(ref.data() + 1, fs.CBUF.data() + 1, sizeof(float) * 2 * K))
        << "K = " << K;
  }
}

TEST(Four1, MatchesDirectDftWithPositiveSign) {
  for (int K : {2, 8, 64, 512}) {
    std::vector<float> d = random_floats(2 * static_cast<size_t>(K) + 1, K, -1.0f, 1.0f);
    std::vector<cd> x(K);
    // Complex element j sits at CBUF positions 2j + 1 and 2j + 2.
    for (int j = 0; j < K; ++j) x[j] = cd(d[2 * j + 1], d[2 * j + 2]);
    const std::vector<cd> want = dft_direct(x);
    FftState fs;
    std::copy(d.begin(), d.end(), fs.CBUF.begin());
    FOUR1(fs, K, 1);
    // The tolerance scales with the largest output magnitude, since single-precision rounding
    // grows with the size of the sums.
    double scale = 0;
    for (const cd& v : want) scale = std::max(scale, std::abs(v));
    for (int k = 0; k < K; ++k) {
      EXPECT_NEAR(fs.CBUF[2 * k + 1], want[k].real(), 1e-5 * scale) << "K=" << K << " k=" << k;
      EXPECT_NEAR(fs.CBUF[2 * k + 2], want[k].imag(), 1e-5 * scale) << "K=" << K << " k=" << k;
    }
  }
}

TEST(Four1, ReferenceDoubleFftAgreesWithDirectDft) {
  // The power-spectrum reference below relies on this helper.
  std::vector<float> d = random_floats(2 * 256, 3, -1.0f, 1.0f);
  std::vector<cd> x(256);
  // Here d is read from index 0, so x[j] takes d[2j] and d[2j + 1]. fft_double transforms x in
  // place and must agree to 1e-9 absolutely.
  for (int j = 0; j < 256; ++j) x[j] = cd(d[2 * j], d[2 * j + 1]);
  const std::vector<cd> want = dft_direct(x);
  testing::fft_double(x);
  for (int k = 0; k < 256; ++k) EXPECT_LT(std::abs(x[k] - want[k]), 1e-9) << k;
}

// ---------------------------------------------------------------- FFTEXE helpers

// A record of npts points with its cutoffs and point spacing.
struct Record {
  // nskb and nske count the points cut off at the beginning and at the end, so the used points are
  // npts - nskb - nske; for example 3005, 0, 5 leaves 3000.
  std::vector<int32_t> iwork;  // 1-based
  int32_t npts = 0, nskb = 0, nske = 0;
  float xstep = 1e-8f;
};

// The aggregate follows the member order: iwork, npts, nskb, nske, xstep.
Record make_record(int npts, int nskb, int nske, unsigned seed) {
  return Record{random_record(npts, seed), npts, nskb, nske, 1e-8f};
}

void run(FftState& fs, const Record& r, Console& con) {
  FFTEXE(fs, r.iwork, r.npts, r.nskb, r.nske, r.xstep, con);
}

// Silent transform with filling parameter n >= 1.
void run_silent(FftState& fs, const Record& r, int n) {
  RecordingConsole con;
  // A negative NFFT selects the silent form with n = -NFFT, which must write nothing to the
  // console.
  fs.NFFT = -n;
  run(fs, r, con);
  EXPECT_EQ(con.text, "");
}

// The power spectrum computed in double precision straight from the definition.
std::vector<double> reference_power(const Record& r, int n) {
  return testing::reference_power(r.iwork.data(), r.npts, r.nskb, r.nske, n);
}

// ---------------------------------------------------------------- power spectrum

struct PowerCase {
  // nfill is the expected NFILL: the smallest power of two not below the used points, and at least
  // 256. For example, 1492 used points give 2048 and 235 give 256.
  int npts, nskb, nske, n;
  int nfill;
};

TEST(Fftexe, PowerSpectrumMatchesDoublePrecisionReference) {
  const PowerCase cases[] = {
      {3005, 0, 5, 4, 4096},  // 3000 used points, the default filling
      {700, 0, 0, 1, 1024},   // n = 1: imaginary parts all zero
      {250, 10, 5, 0, 256},   // n = 0: imaginary parts carry the second half
      {1100, 40, 60, 0, 1024}, {1500, 3, 5, 5, 2048},  // scaled by 16
      {100, 0, 0, 3, 256},                             // scaled by 1/16
  };
  FftState fs;
  for (const PowerCase& c : cases) {
    SCOPED_TRACE("npts " + std::to_string(c.npts) + " n " + std::to_string(c.n));
    const Record r = make_record(c.npts, c.nskb, c.nske, 17 + c.npts);
    if (c.n >= 1) {
      run_silent(fs, r, c.n);
    } else {
      RecordingConsole con;  // n = 0 needs the dialog
      con.answers = {"0"};
      // NFFT = 0 with NFCALL = 0 would select the default form with n = 4, and 0 is not negative.
      // So n = 0 is reached only through the dialog, with NFCALL nonzero and the answer "0".
      fs.NFFT = 0;
      fs.NFCALL = 1;
      run(fs, r, con);
    }
    ASSERT_EQ(fs.NFILL, c.nfill);
    ASSERT_EQ(fs.NFFT, c.n);
    // Total_Npts is NFILL times 2^n, e.g. 4096 << 4 = 65536 for the first case, and NSP is half of
    // it.
    ASSERT_EQ(fs.Total_Npts, c.nfill << c.n);
    ASSERT_EQ(fs.NSP, fs.Total_Npts / 2);
    const std::vector<double> want = reference_power(r, c.n);
    double top = 0;
    for (int j = 1; j <= fs.NSP; ++j) top = std::max(top, want[j]);
    ASSERT_GT(top, 0.0);
    double worst = 0;
    int at = 0;
    for (int j = 1; j <= fs.NSP; ++j) {
      const double err = std::abs(fs.PWR[j] - want[j]);
      if (err > worst) worst = err, at = j;
    }
    // The single-precision spectrum must stay within 1e-4 of the reference peak at every bin.
    EXPECT_LT(worst, 1e-4 * top) << "at PWR(" << at << ")";
  }
}

// SPCTRM transcribed step by step in single precision, with the reference transform loop:
// the window 1 - |((j-1) - M) * (1/M)| and its energy summed in order, the three segment
// reads, the packing, the folded power summed left to right and the divisor (4M) * E.
std::vector<float> spctrm_in_single_precision(const std::vector<float>& xrec, int total, int M) {
  // The triangular window spans 2M points. For M a power of two, 1/M is exact, so w[1] is exactly
  // 0 and w[M + 1] is 1. That zero is why FirstUsedPointHasNoWeight sees no effect from the first
  // used point. The energy is summed in float in index order, as bit identity requires.
  std::vector<float> w(2 * static_cast<size_t>(M) + 1);
  const float rm = 1.0f / static_cast<float>(M);
  float energy = 0.0f;
  for (int j = 1; j <= 2 * M; ++j) {
    w[j] = 1.0f - std::fabs(static_cast<float>((j - 1) - M) * rm);
    energy = energy + w[j] * w[j];
  }
  std::vector<float> wseg(static_cast<size_t>(M) + 1);
  int p = 0;
  // Each read takes the next M values of xrec, counting any past total as zero, and advances p by
  // M.
  auto read = [&] {
    for (int j = 1; j <= M; ++j) wseg[j] = p + j <= total ? xrec[p + j] : 0.0f;
    p += M;
  };
  std::vector<float> cbuf(4 * static_cast<size_t>(M) + 1, 0.0f);
  // The first segment fills the real parts of the first half. The second fills the real parts of
  // the second half and, with no read in between, also the imaginary parts of the first half. The
  // third lies beyond total = 2M, so it is all zero and fills the imaginary parts of the second
  // half. The real parts thus hold the whole record and the imaginary parts the record shifted by
  // M.
  read();
  for (int part = 0; part < 2; ++part) {  // real parts, then imaginary parts
    for (int j = 1; j <= M; ++j) cbuf[2 * j - 1 + part] = wseg[j];
    read();
    for (int j = 1; j <= M; ++j) cbuf[2 * (M + j) - 1 + part] = wseg[j];
  }
  EXPECT_EQ(p, 3 * M);
  // Both parts of complex point j take the same weight w[j].
  for (int j = 1; j <= 2 * M; ++j) {
    cbuf[2 * j - 1] = cbuf[2 * j - 1] * w[j];
    cbuf[2 * j] = cbuf[2 * j] * w[j];
  }
  FOUR1_plain(cbuf.data(), 2 * M, 1);
  std::vector<float> pwr(static_cast<size_t>(M) + 1, 0.0f);
  pwr[1] = pwr[1] + cbuf[1] * cbuf[1] + cbuf[2] * cbuf[2];
  // Bin J sits at 2J - 1 and 2J, and its mirror 2M + 2 - J at 4M + 3 - 2J and 4M + 4 - 2J. Adding
  // both squared magnitudes gives the combined power of the two packed real sequences at frequency
  // J. The parentheses fix the order of the float additions.
  for (int J = 2; J <= M; ++J) {
    const float a = cbuf[2 * J], b = cbuf[2 * J - 1];
    const float c = cbuf[4 * M + 4 - 2 * J], d = cbuf[4 * M + 3 - 2 * J];
    pwr[J] = pwr[J] + ((a * a + b * b) + c * c) + d * d;
  }
  // The product is formed in float, e.g. 512 * energy for M = 128.
  const float divisor = static_cast<float>(4 * M) * energy;
  for (int J = 1; J <= M; ++J) pwr[J] = pwr[J] / divisor;
  return pwr;
}

// Every single-precision step of the estimator rounds as stated, so the power spectrum is
// bit for bit that of the plain transcription: a record filling both halves (n = 0), one
// on the rising flank only (n >= 1), and the largest transform.
TEST(Spctrm, BitIdenticalToTheStepsInSinglePrecision) {
  struct Case {
    int M, used;  // half-length and the number of non-zero leading values
  };
  // used = 2M fills both halves, as for n = 0. used at most M leaves the second half zero, as for
  // n >= 1. M = 32768 gives the 65536-point transform.
  const Case cases[] = {{128, 256}, {1024, 2048}, {1024, 512}, {4096, 1024}, {32768, 4096}};
  auto fs = std::make_unique<FftState>();
  for (const Case& c : cases) {
    SCOPED_TRACE("M " + std::to_string(c.M) + " used " + std::to_string(c.used));
    const int total = 2 * c.M;
    const std::vector<float> vals = random_floats(static_cast<size_t>(c.used), 31 + c.M);
    std::fill(fs->XREC.begin(), fs->XREC.end(), 0.0f);
    // The values are whole numbers, as XREC holds after FFTEXE converts an integer record.
    for (int i = 1; i <= c.used; ++i) fs->XREC[i] = std::nearbyint(vals[i - 1] * 20.0f);
    // Values beyond Total_Npts must read as 0, whatever XREC holds there.
    for (int i = total + 1; i <= MAXFFT; ++i) fs->XREC[i] = 777.0f;
    fs->Total_Npts = total;
    RecordingConsole con;
    SPCTRM(*fs, c.M, true, con);
    EXPECT_EQ(con.text, "");
    const std::vector<float> want = spctrm_in_single_precision(fs->XREC, total, c.M);
    for (int j = 1; j <= c.M; ++j) ASSERT_EQ(fs->PWR[j], want[j]) << "PWR(" << j << ")";
  }
}

// FFTEXE scales the estimator's power by 16**(n-4), rounded to single precision.
TEST(Fftexe, NormalisationIsTheEstimatorTimesSixteenToTheNMinusFour) {
  auto fs = std::make_unique<FftState>();
  const Record r = make_record(900, 4, 6, 23);  // 890 used points, NFILL 1024
  for (int n : {0, 1, 3, 4, 5, 6}) {
    SCOPED_TRACE("n " + std::to_string(n));
    RecordingConsole con;
    if (n == 0) {
      fs->NFFT = 0;
      fs->NFCALL = 1;
      con.answers = {"0"};
    } else {
      fs->NFFT = -n;
    }
    run(*fs, r, con);
    ASSERT_EQ(fs->NFFT, n);
    const int M = fs->Total_Npts / 2;
    const std::vector<float> est = spctrm_in_single_precision(fs->XREC, fs->Total_Npts, M);
    // 16^(n-4) for n from 0 to 6 runs from 1/65536 to 256; for n = 4 the estimator's power is
    // compared without the factor.
    const float s = static_cast<float>(std::pow(16.0, n - 4));
    for (int j = 1; j <= M; ++j) ASSERT_EQ(fs->PWR[j], n == 4 ? est[j] : est[j] * s) << j;
  }
}

TEST(Fftexe, PowerBeyondNspKeepsOlderValues) {
  FftState fs;
  // PWR is prefilled with 7.5 so that any write above NSP would show.
  std::fill(fs.PWR.begin(), fs.PWR.end(), 7.5f);
  run_silent(fs, make_record(300, 0, 0, 5), 2);  // NFILL 512, Total_Npts 2048
  ASSERT_EQ(fs.NSP, 1024);
  for (int j = 1025; j <= MAXFFT; ++j) ASSERT_EQ(fs.PWR[j], 7.5f) << j;
}

// After the offset removal checked below, every XREC value is 0, so every power must be exactly 0,
// not merely small.
TEST(Fftexe, ConstantRecordGivesExactZeros) {
  FftState fs;
  Record r = make_record(2000, 7, 9, 1);
  std::fill(r.iwork.begin() + 1, r.iwork.end(), -1234);
  run_silent(fs, r, 2);
  for (int j = 1; j <= fs.NSP; ++j) ASSERT_EQ(fs.PWR[j], 0.0f) << j;
}

TEST(Fftexe, FirstUsedPointHasNoWeight) {
  for (int n : {1, 4}) {
    FftState a, b;
    Record r = make_record(1000, 12, 5, 9);
    run_silent(a, r, n);
    // With nskb = 12 the first used point is iwork[13]. It becomes XREC[1] and meets the window
    // weight w[1] = 0, so PWR must stay bit-identical. iwork[14] becomes XREC[2], which has weight
    // 1/M.
    r.iwork[13] += 25000;  // the first used point
    run_silent(b, r, n);
    ASSERT_EQ(0, std::memcmp(a.PWR.data() + 1, b.PWR.data() + 1, sizeof(float) * a.NSP))
        << "n = " << n;
    r.iwork[14] += 25000;  // the second one does count
    run_silent(b, r, n);
    EXPECT_NE(0, std::memcmp(a.PWR.data() + 1, b.PWR.data() + 1, sizeof(float) * a.NSP));
  }
}

// ---------------------------------------------------------------- fill lengths and n

TEST(Fftexe, FillLengthsAndDefaultFilling) {
  struct Case {
    int used, nfill, total;
  };
  // Each row gives the used points, NFILL and Total_Npts = 16 * NFILL for the default n = 4; for
  // example, 257 used points need 512 and 8192. Each record is 8 points longer to cover the
  // cutoffs 3 and 5.
  const Case cases[] = {{1, 256, 4096},      {100, 256, 4096},    {256, 256, 4096},
                        {257, 512, 8192},    {1024, 1024, 16384}, {1025, 2048, 32768},
                        {3000, 4096, 65536}, {4096, 4096, 65536}};
  for (const Case& c : cases) {
    FftState fs;
    RecordingConsole con;
    const Record r = make_record(c.used + 8, 3, 5, c.used);
    run(fs, r, con);  // NFFT = 0, NFCALL = 0: the default form
    EXPECT_EQ(fs.NFILL, c.nfill) << c.used;
    EXPECT_EQ(fs.NFFT, 4) << c.used;
    EXPECT_EQ(fs.Total_Npts, c.total) << c.used;
    EXPECT_EQ(fs.NSP, c.total / 2) << c.used;
    EXPECT_EQ(fs.NFCALL, 1);
    EXPECT_EQ(con.reads, 0);
  }
}

TEST(Fftexe, LastPointReplicatedThenOffsetRemoved) {
  FftState fs;
  const Record r = make_record(3005, 0, 5, 4);  // 3000 used points
  run_silent(fs, r, 4);
  ASSERT_EQ(fs.NFILL, 4096);
  // The last used point is the offset, so each earlier point becomes iwork[i] - iwork[3000].
  const float last = static_cast<float>(r.iwork[3000]);
  for (int i = 1; i < 3000; ++i) {
    ASSERT_EQ(fs.XREC[i], static_cast<float>(r.iwork[i]) - last) << i;
  }
  // The replicated points, XREC(NFILL) and the zero fill are all exactly 0.
  for (int i = 3000; i <= fs.Total_Npts; ++i) ASSERT_EQ(fs.XREC[i], 0.0f) << i;
}

TEST(Fftexe, SilentFormLowersNToFitWithoutMessage) {
  struct Case {
    int32_t nfft;
    int used, n, total;
  };
  // n is lowered to the largest value with NFILL << n <= 65536. For example, 3000 used points give
  // NFILL 4096 and at most 4, 200 give 256 and at most 8, and 1024 give 1024 and at most 6.
  // INT32_MIN must also end at 4.
  const Case cases[] = {{-8, 3000, 4, 65536},       {-3, 3000, 3, 32768}, {-1, 3000, 1, 8192},
                        {-8, 200, 8, 65536},        {-9, 200, 8, 65536},  {-30, 1024, 6, 65536},
                        {INT32_MIN, 4096, 4, 65536}};
  for (const Case& c : cases) {
    FftState fs;
    fs.NFFT = c.nfft;
    fs.NFCALL = 0;  // would select the default form if NFFT were not negative
    RecordingConsole con;
    run(fs, make_record(c.used, 0, 0, 2), con);
    EXPECT_EQ(fs.NFFT, c.n) << c.nfft;
    EXPECT_EQ(fs.Total_Npts, c.total) << c.nfft;
    EXPECT_EQ(con.text, "") << c.nfft;
    EXPECT_EQ(con.reads, 0);
  }
}

TEST(Fftexe, FrequencyGrid) {
  FftState fs;
  Record r = make_record(1000, 0, 0, 3);  // NFILL 1024
  r.xstep = 1e-8f;                        // 10 ns
  run_silent(fs, r, 4);
  ASSERT_EQ(fs.Total_Npts, 16384);
  EXPECT_EQ(fs.NSP, 8192);
  // 100 MHz / 16384 points = 6.1035 kHz, to single precision.
  EXPECT_NEAR(fs.DFFT, 1e8 / 16384 / 1000, 1e-6 * 6.1);
  r.xstep = 2.5e-7f;
  run_silent(fs, r, 1);
  EXPECT_EQ(fs.NSP, 1024);
  // 2.5e-7 s is 4 MHz, and n = 1 gives 2 * 1024 = 2048 points, so 4e6 / 2048 / 1000 is about 1.953
  // kHz.
  EXPECT_NEAR(fs.DFFT, 4e6 / 2048 / 1000, 1e-6 * 1.95);
}

TEST(Fftexe, ZeroPointSpacingStillGivesConsistentLength) {
  FftState fs;
  RecordingConsole con;
  Record r = make_record(500, 0, 0, 3);
  // A zero step makes the sampling frequency overflow its field of 15, which prints as asterisks,
  // but NSP must still be half of Total_Npts.
  r.xstep = 0.0f;
  run(fs, r, con);
  EXPECT_EQ(fs.NSP, fs.Total_Npts / 2);
  EXPECT_NE(con.text.find("      sampling frequency = *************** MHz\n"), std::string::npos)
      << con.text;
}

// ---------------------------------------------------------------- no point left

TEST(Fftexe, CutoffsLeavingNoPointTransformZeros) {
  struct Case {
    int npts, nskb, nske;
  };
  // Each case leaves no used point, either because the cutoffs cover the record or because npts is
  // 0. NFILL falls to the minimum of 256, so Total_Npts is 256 << 2 in the silent form and 256 <<
  // 4 in the default one. XREC is prefilled with 99 to show that every point up to Total_Npts is
  // written as 0.
  for (const Case& c : {Case{100, 60, 40}, Case{100, 100, 5}, Case{100, 0, 100}, Case{0, 0, 5}}) {
    for (bool silent : {true, false}) {
      FftState fs;
      std::fill(fs.XREC.begin(), fs.XREC.end(), 99.0f);
      RecordingConsole con;
      Record r = make_record(c.npts, c.nskb, c.nske, 8);
      fs.NFFT = silent ? -2 : 0;
      run(fs, r, con);
      EXPECT_EQ(fs.NFILL, 256);
      EXPECT_EQ(fs.Total_Npts, silent ? 1024 : 4096);
      for (int i = 1; i <= fs.Total_Npts; ++i) ASSERT_EQ(fs.XREC[i], 0.0f) << i;
      for (int j = 1; j <= fs.NSP; ++j) ASSERT_EQ(fs.PWR[j], 0.0f) << j;
      const std::string note =
          " ***** No data points between the cutoffs: a record of zeros is transformed.\n";
      if (silent) {
        EXPECT_EQ(con.text, "");
      } else {
        EXPECT_NE(con.text.find("      0 data points from the interferogram"), std::string::npos);
        EXPECT_NE(con.coloured.find("{t15}{b12}" + note), std::string::npos) << con.coloured;
      }
    }
  }
}

TEST(Fftexe, NeverReadsBeyondTheRecordHeld) {
  // NPTS larger than the array, negative cutoffs: only the points held are used.
  FftState fs;
  RecordingConsole con;
  // Index 0 plus ten held points, while npts claims 4096.
  std::vector<int32_t> iwork = {0, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  fs.NFFT = -1;
  FFTEXE(fs, iwork, 4096, -3, -2, 1e-8f, con);
  EXPECT_EQ(fs.NFILL, 256);
  // XREC[1] is the first held point minus the last held one, so the negative cutoffs act as none
  // and npts is limited to the ten points held. XREC[10] is the last point minus itself.
  EXPECT_EQ(fs.XREC[1], 5.0f - 14.0f);
  EXPECT_EQ(fs.XREC[10], 0.0f);
  fs.NFFT = -1;
  // An empty span with npts 10 must still give an all-zero record at the minimum fill.
  FFTEXE(fs, std::span<const int32_t>(), 10, 0, 0, 1e-8f, con);
  EXPECT_EQ(fs.NFILL, 256);
  for (int i = 1; i <= fs.Total_Npts; ++i) ASSERT_EQ(fs.XREC[i], 0.0f) << i;
}

// ---------------------------------------------------------------- reports

const std::string kReportA0 =
    " \n"
    "_____C H A N G E   F F T   Z E R O   F I L L I N G______________________________\n"
    "\n"
    "\n";

// The counts are passed already formatted in fields of 7 and n in a field of 1, with asterisks
// where the value is too wide. For example, 4096 << 12 = 16777216 needs 8 digits.
std::string report_a(const std::string& n, const std::string& count, const std::string& nfill,
                     const std::string& filled) {
  return kReportA0 + "     The last FFT was performed using filling parameter n=" + n +
         " and:\n\n" + count + " data points from the interferogram, first filled-up to\n" + nfill +
         " points (= Npts), and then to a total of\n" + filled +
         " points by replicating the last data point.\n\n";
}

const std::string kQuestionB =
    " \n"
    "     Specify new value of the filling parameter n defined by\n"
    "     Total_Npts = 2**n * Npts (n=0,1,2,3.... )\n"
    "\n"
    "                                              n = ";

// needed is an 8-character field; the dimension 65536 is part of the fixed text.
std::string message_c(const std::string& needed) {
  return " \n ERROR:" + needed + " points needed for FFT but only  65536 dimensioned\n\n" +
         " -----> Specify smaller n\n\n";
}

TEST(Fftexe, DefaultFormReportsFieldByField) {
  FftState fs;
  RecordingConsole con;
  const Record r = make_record(1005, 0, 5, 6);  // 1000 used points, 10 ns spacing
  run(fs, r, con);
  // Single precision: 1e-8 * 1e6 = 0.0099999997765, 1/1e-8 = 1e8 exactly.
  const std::string want = report_a("0", "   1000", "   1024", "   1024") +
                           " \n"
                           "  16384 point record will be used for FFT\n"
                           " \n"
                           "               time step =    0.0099999998 microsec.\n"
                           "      sampling frequency =  100.0000000000 MHz\n"
                           "       Nyquist frequency =   50.0000000000 MHz\n"
                           "          frequency step =    6.1035156250 kHz\n"
                           " points in Nyq. interval =            8192\n"
                           "\n"
                           " \n"
                           "     24576 points used in FFT\n";
  // 24576 is 3 * 8192, the three segment reads of M = 16384 / 2 points. 6.1035156250 kHz is 100
  // MHz / 16384.
  EXPECT_EQ(con.text, want);
  EXPECT_EQ(con.reads, 0);
}

TEST(Fftexe, ReportFieldsOverflowToAsterisks) {
  FftState fs;
  RecordingConsole con;
  Record r = make_record(3000, 0, 0, 6);  // NFILL 4096
  r.xstep = 1.0f;                         // 1e6 microseconds does not fit F15.10
  fs.NFFT = 12;                           // previous n: too wide for its field of 1
  run(fs, r, con);
  // The default form sets n back to 4 even though the last n was 12.
  EXPECT_EQ(fs.NFFT, 4);
  EXPECT_EQ(con.text.substr(0, report_a("*", "   3000", "   4096", "*******").size()),
            report_a("*", "   3000", "   4096", "*******"));
  EXPECT_NE(con.text.find("               time step = *************** microsec.\n"),
            std::string::npos)
      << con.text;
  EXPECT_NE(con.text.find("      sampling frequency =    0.0000010000 MHz\n"), std::string::npos)
      << con.text;
}

TEST(Fftexe, DialogRepeatsQuestionUntilNFits) {
  FftState fs;
  RecordingConsole con;
  const Record r = make_record(3000, 0, 0, 6);  // NFILL 4096
  fs.NFFT = 2;
  fs.NFCALL = 4;
  // Unreadable, negative, 32 or more: the question again without a message;
  // too long records: message C, computed exactly (8 digits or more show asterisks).
  con.answers = {"abc", "-1", "32", "5", "31", "1.5", "3"};
  // "abc", -1, 32 and 1.5 repeat the question without a message. 5 needs 4096 << 5 = 131072 >
  // 65536 and prints message C. 31 needs 4096 << 31, about 8.8e12, computed without wrapping and
  // shown as asterisks. 3 gives 32768. Each answer is echoed after its question.
  run(fs, r, con);
  // NFCALL counts calls, so 4 becomes 5.
  EXPECT_EQ(fs.NFCALL, 5);
  EXPECT_EQ(fs.NFFT, 3);
  EXPECT_EQ(fs.Total_Npts, 32768);
  EXPECT_EQ(con.reads, 7);
  // The report shows the previous n = 2 with 4096 << 2 = 16384 filled points; 49152 is 3 * 16384.
  const std::string want = report_a("2", "   3000", "   4096", "  16384") + kQuestionB + "abc\n" +
                           kQuestionB + "-1\n" + kQuestionB + "32\n" + kQuestionB + "5\n" +
                           message_c("  131072") + kQuestionB + "31\n" + message_c("********") +
                           kQuestionB + "1.5\n" + kQuestionB + "3\n" +
                           " \n"
                           "  32768 point record will be used for FFT\n"
                           " \n"
                           "               time step =    0.0099999998 microsec.\n"
                           "      sampling frequency =  100.0000000000 MHz\n"
                           "       Nyquist frequency =   50.0000000000 MHz\n"
                           "          frequency step =    3.0517578125 kHz\n"
                           " points in Nyq. interval =           16384\n"
                           "\n"
                           " \n"
                           "     49152 points used in FFT\n";
  EXPECT_EQ(con.text, want);
}

TEST(Fftexe, DialogKeepsTheLastNOnAnEmptyAnswerOrEsc) {
  // n of the last transform, the record's NFILL, the answer: n used afterwards.
  struct Case {
    int n_last, npts;
    const char* answer;
    int n;
  } cases[] = {
      {2, 3000, "", 2},                      // empty answer
      {2, 3000, "   ", 2},                   // blanks only
      {3, 3000, RecordingConsole::kEsc, 3},  // ESC
      {6, 3000, "", 4},                      // the last n no longer fits: the largest that does
      {0, 100, RecordingConsole::kEsc, 0},   // n = 0 is kept as well
  };
  for (const auto& c : cases) {
    FftState fs;
    RecordingConsole con;
    const Record r = make_record(c.npts, 0, 0, 6);
    // In the fourth case 4096 << 6 = 262144 does not fit, so the kept n drops to 4, the largest
    // that does.
    fs.NFFT = c.n_last;
    fs.NFCALL = 4;
    con.answers = {c.answer};
    run(fs, r, con);
    EXPECT_EQ(con.reads, 1) << c.answer;
    EXPECT_EQ(fs.NFFT, c.n) << c.answer;
    EXPECT_EQ(fs.Total_Npts, fs.NFILL << c.n) << c.answer;
    // The transform goes on with the kept n and reports it.
    EXPECT_NE(con.text.find(fmt::I(fs.NFILL << c.n, 7) + " point record will be used for FFT"),
              std::string::npos)
        << con.text;
  }
}

TEST(Fftexe, DialogAcceptsEveryFittingN) {
  // For NFILL = 256 every n from 0 to 8 fits; 9 to 31 print C with 2**n*256.
  for (int n = 0; n <= 31; ++n) {
    FftState fs;
    RecordingConsole con;
    fs.NFFT = 0;
    fs.NFCALL = 1;
    con.answers = {std::to_string(n), "0"};
    run(fs, make_record(200, 0, 0, 1), con);
    // 200 used points give NFILL 256, so n up to 8 fits (256 << 8 = 65536). For larger n the
    // answer "0" ends the dialog.
    const long long needed = 256LL << n;
    if (n <= 8) {
      EXPECT_EQ(fs.NFFT, n);
      EXPECT_EQ(fs.Total_Npts, needed);
      EXPECT_EQ(con.reads, 1);
    } else {
      EXPECT_EQ(fs.NFFT, 0);
      EXPECT_EQ(con.reads, 2);
      // Values of 1e8 or more exceed 8 digits: 256 << 18 = 67108864 is printed, while 256 << 19 =
      // 134217728 is not.
      const std::string field = needed >= 100000000 ? "********" : [&] {
        std::string s = std::to_string(needed);
        return std::string(8 - s.size(), ' ') + s;
      }();
      EXPECT_NE(con.text.find(message_c(field)), std::string::npos) << n;
    }
  }
}

// The store form reads IWORK, NPTS, NSKB, NSKE and XSTEP. It must match the explicit form bit for
// bit and leave IWORK as it was. 1200 - 30 - 70 = 1100 used points give NFILL 2048, and n = 2
// gives 8192.
TEST(Fftexe, TakesTheCurrentRecordFromTheStore) {
  SpectrumStore st;
  const Record r = make_record(1200, 30, 70, 12);
  std::copy(r.iwork.begin(), r.iwork.end(), st.IWORK.begin());
  st.NPTS = r.npts;
  st.NSKB = r.nskb;
  st.NSKE = r.nske;
  st.XSTEP = 2e-8f;
  FftState a, b;
  a.NFFT = b.NFFT = -2;
  RecordingConsole con;
  FFTEXE(a, st, con);
  FFTEXE(b, r.iwork, r.npts, r.nskb, r.nske, 2e-8f, con);
  EXPECT_EQ(a.NFILL, 2048);  // 1100 used points
  EXPECT_EQ(a.Total_Npts, 8192);
  EXPECT_EQ(a.DFFT, b.DFFT);
  EXPECT_EQ(0, std::memcmp(a.PWR.data() + 1, b.PWR.data() + 1, sizeof(float) * a.NSP));
  for (int i = 1; i <= r.npts; ++i) ASSERT_EQ(st.IWORK[i], r.iwork[i]);  // left unchanged
}

}  // namespace
}  // namespace torve
