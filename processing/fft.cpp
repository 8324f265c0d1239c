#include "processing/fft.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "core/fmt.hpp"

namespace torve {

namespace {

// Largest n with 2**n * nfill <= MAXFFT (nfill a power of two <= MAXFFT).
int largest_n(int32_t nfill) {
  int n = 0;
  while ((static_cast<int64_t>(nfill) << (n + 1)) <= MAXFFT) ++n;
  return n;
}

// 2**n * nfill, exact while it fits 62 bits; beyond that a value no field can show.
int64_t filled_length(int64_t n, int32_t nfill) {
  if (n < 0) return 0;
  if (n > 40) return INT64_MAX;
  return static_cast<int64_t>(nfill) << n;
}

void report_a(Console& con, int32_t n_entry, int32_t count, int32_t nfill) {
  using fmt::I;
  std::string t;
  t += " \n";
  t += "_____C H A N G E   F F T   Z E R O   F I L L I N G" + std::string(30, '_') + "\n";
  t += "\n\n";
  t += "     The last FFT was performed using filling parameter n=" + I(n_entry, 1) + " and:\n";
  t += "\n";
  t += I(count, 7) + " data points from the interferogram, first filled-up to\n";
  t += I(nfill, 7) + " points (= Npts), and then to a total of\n";
  int64_t total = filled_length(n_entry, nfill);
  t += (total == INT64_MAX ? std::string(7, '*') : I(total, 7)) +
       " points by replicating the last data point.\n";
  t += "\n";
  con.write(t);
}

void report_no_points(Console& con) {
  int tc = con.text_colour(15);
  int bc = con.back_colour(12);
  con.write(" ***** No data points between the cutoffs: a record of zeros is transformed.\n");
  con.text_colour(tc);
  con.back_colour(bc);
}

void question_b(Console& con) {
  std::string t;
  t += " \n";
  t += "     Specify new value of the filling parameter n defined by\n";
  t += "     Total_Npts = 2**n * Npts (n=0,1,2,3.... )\n";
  t += "\n";
  t += std::string(45, ' ') + " n = ";
  con.write(t);
}

void message_c(Console& con, int64_t needed) {
  std::string t;
  t += " \n";
  t += " ERROR:" + (needed == INT64_MAX ? std::string(8, '*') : fmt::I(needed, 8)) +
       " points needed for FFT but only " + fmt::I(MAXFFT, 6) + " dimensioned\n";
  t += "\n";
  t += " -----> Specify smaller n\n";
  t += "\n";
  con.write(t);
}

// Asks for n until 2**n * nfill is at least nfill and fits the arrays. An empty answer
// or ESC keeps n_keep, the n of the last transform (lowered until the record fits).
int ask_n(Console& con, int32_t nfill, int32_t n_keep) {
  for (;;) {
    question_b(con);
    std::string line;
    const bool entered = con.read_answer(&line);
    // LLONG_MIN cannot be typed (the reader rejects it), so it marks "no value given".
    std::vector<long long> v{LLONG_MIN};
    if (entered && !fmt::read_free_ints(line, &v)) continue;
    if (v[0] == LLONG_MIN) return std::clamp<int32_t>(n_keep, 0, largest_n(nfill));
    const long long n = v[0];
    if (n < 0 || n >= 32) continue;  // 2**n * Npts would fall below Npts
    const int64_t needed = filled_length(n, nfill);
    if (needed > MAXFFT) {
      message_c(con, needed);
      continue;
    }
    return static_cast<int>(n);
  }
}

void report_e(Console& con, float xstep, float fs, float fnyq, double dfft, int32_t nsp) {
  using fmt::F;
  std::string t;
  t += " \n";
  t += "               time step = " + F(xstep * 1e6f, 15, 10) + " microsec.\n";
  t += "      sampling frequency = " + F(fs * 1e-6f, 15, 10) + " MHz\n";
  t += "       Nyquist frequency = " + F(fnyq * 1e-6f, 15, 10) + " MHz\n";
  t += "          frequency step = " + F(dfft, 15, 10) + " kHz\n";
  t += " points in Nyq. interval = " + fmt::I(nsp, 15) + "\n";
  t += "\n";
  con.write(t);
}

}  // namespace

void FFTEXE(FftState& fs, const SpectrumStore& st, Console& con) {
  FFTEXE(fs, std::span<const int32_t>(st.IWORK), st.NPTS, st.NSKB, st.NSKE, st.XSTEP, con);
}

namespace {

void spctrm_zero_filled(FftState& fs, int M, int nfill, int n);

// The transform in its three forms. `silent` runs without a report and with n = n_silent
// (lowered until the record fits); otherwise the default or dialog form follows NFCALL.
void transform(FftState& fs, std::span<const int32_t> IWORK, int32_t NPTS, int32_t NSKB,
               int32_t NSKE, float XSTEP, Console& con, bool silent, int64_t n_silent) {
  float* XREC = fs.XREC.data();

  // 1. Count the call.
  ++fs.NFCALL;

  // 2. Used points, never reading outside the record.
  const int64_t held = IWORK.empty() ? 0 : static_cast<int64_t>(IWORK.size()) - 1;
  const int64_t npts = std::clamp<int64_t>(NPTS, 0, std::min<int64_t>(held, MAXFFT));
  const int64_t skb = std::max<int32_t>(NSKB, 0);
  const int64_t ske = std::max<int32_t>(NSKE, 0);
  const int32_t count = skb < npts - ske ? static_cast<int32_t>(npts - ske - skb) : 0;
  for (int32_t i = 1; i <= count; ++i) XREC[i] = static_cast<float>(IWORK[skb + i]);

  // 3. The power of two the record is filled up to.
  int32_t nfill = 256;
  while (nfill < count) nfill *= 2;
  fs.NFILL = nfill;

  // 4. First fill with the last used point (zeros when no point is left).
  const float last = count > 0 ? XREC[count] : 0.0f;
  for (int32_t i = count + 1; i <= nfill; ++i) XREC[i] = last;

  // 5. The filling parameter: silent, default or asked for.
  const int32_t n_entry = fs.NFFT;
  const int n_max = largest_n(nfill);
  int n;
  if (silent) {
    n = static_cast<int>(std::clamp<int64_t>(n_silent, 0, n_max));
  } else {
    report_a(con, n_entry, count, nfill);
    if (count == 0) report_no_points(con);
    n = fs.NFCALL == 1 ? std::min(4, n_max) : ask_n(con, nfill, n_entry);
  }
  fs.NFFT = n;

  // 6. Offset removal (the last filled value becomes exactly 0) and zero fill.
  const int32_t total = nfill << n;
  fs.Total_Npts = total;
  const float v = XREC[nfill];
  for (int32_t i = 1; i <= nfill; ++i) XREC[i] = XREC[i] - v;
  std::fill(XREC + nfill + 1, XREC + total + 1, 0.0f);

  // 7. Record length used.
  if (!silent) con.write(" \n" + fmt::I(total, 7) + " point record will be used for FFT\n");

  // 8. Frequency grid.
  const float fsamp = 1.0f / XSTEP;
  const float fstep = fsamp / static_cast<float>(total);
  const float fnyq = 0.5f * fsamp;
  const double q = static_cast<double>(fnyq) / static_cast<double>(fstep);
  // The quotient is exactly Total_Npts/2 for every usable point spacing; a spacing of 0
  // or out of range must still leave a spectrum length that matches what is written.
  fs.NSP = std::isfinite(q) && q >= 0.0 && q <= total / 2 ? static_cast<int32_t>(q) : total / 2;
  fs.DFFT = static_cast<double>(fstep) / 1000.0;
  if (!silent) report_e(con, XSTEP, fsamp, fnyq, fs.DFFT, fs.NSP);

  // 9. Spectrum. A zero-filled record (n >= 1) has its data on the rising flank of the
  // window and nothing in the imaginary parts: the estimator takes its short way then.
  if (n >= 1) {
    spctrm_zero_filled(fs, total / 2, nfill, n);
    if (!silent) con.write(" \n" + fmt::I(3LL * (total / 2), 10) + " points used in FFT\n");
  } else {
    SPCTRM(fs, total / 2, silent, con);
  }

  // 10. Normalisation for n: 16**(n-4), an exact power of two.
  const float s = static_cast<float>(std::ldexp(1.0, 4 * (n - 4)));
  if (fmt::nint(s) != 1 && fs.NSP > 0) {
    float* PWR = fs.PWR.data();
    for (int32_t j = 1; j <= fs.NSP; ++j) PWR[j] = PWR[j] * s;
  }
}

}  // namespace

void FFTEXE(FftState& fs, std::span<const int32_t> IWORK, int32_t NPTS, int32_t NSKB, int32_t NSKE,
            float XSTEP, Console& con) {
  transform(fs, IWORK, NPTS, NSKB, NSKE, XSTEP, con, fs.NFFT < 0, -static_cast<int64_t>(fs.NFFT));
}

void FFTEXE_silent(FftState& fs, const SpectrumStore& st, int32_t n) {
  NullConsole quiet;
  transform(fs, std::span<const int32_t>(st.IWORK), st.NPTS, st.NSKB, st.NSKE, st.XSTEP, quiet,
            true, n);
}

namespace {

// Value k of the record as the segment reader sees it: XREC(k), or 0 beyond Total_Npts.
// Copies the values first..first+n-1 into out[0..n-1].
__attribute__((always_inline)) inline void read_values(const float* __restrict XREC, int total,
                                                       int first, int n, float* __restrict out) {
  const int avail = std::clamp(total - first + 1, 0, n);
  for (int j = 0; j < avail; ++j) out[j] = XREC[first + j];
  for (int j = avail; j < n; ++j) out[j] = 0.0f;
}

// Packing and window: entry j gets real part value(j) and imaginary part value(M+j), both
// multiplied by w(j) = 1 - |((j-1) - M) * (1/M)|. The segment reads fill WSEG; the last
// read (values 2M+1..3M) is what WSEG holds afterwards.
__attribute__((always_inline)) inline void pack_window(const float* __restrict XREC, int total,
                                                       int M, float facm, float facp,
                                                       float* __restrict WSEG,
                                                       float* __restrict CBUF) {
  // Real parts: reads one and two (values 1..2M), imaginary parts: reads two and three
  // (values M+1..3M), kept in the odd and even places of CBUF before windowing.
  read_values(XREC, total, 1, M, WSEG + 1);
  for (int j = 1; j <= M; ++j) CBUF[2 * j - 1] = WSEG[j];
  read_values(XREC, total, M + 1, M, WSEG + 1);
  for (int j = 1; j <= M; ++j) CBUF[2 * (M + j) - 1] = WSEG[j];
  for (int j = 1; j <= M; ++j) CBUF[2 * j] = WSEG[j];
  read_values(XREC, total, 2 * M + 1, M, WSEG + 1);
  for (int j = 1; j <= M; ++j) CBUF[2 * (M + j)] = WSEG[j];
  for (int j = 1; j <= 2 * M; ++j) {
    const float w = 1.0f - std::fabs((static_cast<float>(j - 1) - facm) * facp);
    CBUF[2 * j - 1] = CBUF[2 * j - 1] * w;
    CBUF[2 * j] = CBUF[2 * j] * w;
  }
}

// Power of entries J and 2M+2-J folded onto J, then divided by den. Eight J at a time:
// the entries J..J+7 and their mirrors 2M+2-J-7..2M+2-J are each one contiguous stretch.
__attribute__((always_inline)) inline void fold_power(const float* __restrict CBUF, int M,
                                                      float den, float* __restrict PWR) {
  using simd::v8;
  PWR[1] = (PWR[1] + CBUF[1] * CBUF[1]) + CBUF[2] * CBUF[2];
  int J = 2;
  for (; J + 7 <= M; J += 8) {
    v8 a0, a1, b0, b1, p;
    simd::load8(a0, CBUF + 2 * J - 1);
    simd::load8(a1, CBUF + 2 * J + 7);
    const int q = 2 * M - 5 - J;  // first mirror entry, belongs to J+7
    simd::load8(b0, CBUF + 2 * q - 1);
    simd::load8(b1, CBUF + 2 * q + 7);
    const v8 re = __builtin_shufflevector(a0, a1, 0, 2, 4, 6, 8, 10, 12, 14);
    const v8 im = __builtin_shufflevector(a0, a1, 1, 3, 5, 7, 9, 11, 13, 15);
    const v8 mre = __builtin_shufflevector(b0, b1, 14, 12, 10, 8, 6, 4, 2, 0);
    const v8 mim = __builtin_shufflevector(b0, b1, 15, 13, 11, 9, 7, 5, 3, 1);
    simd::load8(p, PWR + J);
    const v8 a = im * im, b = re * re, c = mim * mim, d = mre * mre;
    p = (p + ((a + b) + c)) + d;
    simd::store8(PWR + J, p);
  }
  for (; J <= M; ++J) {
    const float a = CBUF[2 * J] * CBUF[2 * J];
    const float b = CBUF[2 * J - 1] * CBUF[2 * J - 1];
    const float c = CBUF[4 * M + 4 - 2 * J] * CBUF[4 * M + 4 - 2 * J];
    const float d = CBUF[4 * M + 3 - 2 * J] * CBUF[4 * M + 3 - 2 * J];
    PWR[J] = (PWR[J] + ((a + b) + c)) + d;
  }
  for (int j = 1; j <= M; ++j) PWR[j] = PWR[j] / den;
}

__attribute__((target("avx2"))) void pack_window_avx2(const float* XREC, int total, int M,
                                                      float facm, float facp, float* WSEG,
                                                      float* CBUF) {
  pack_window(XREC, total, M, facm, facp, WSEG, CBUF);
}
void pack_window_base(const float* XREC, int total, int M, float facm, float facp, float* WSEG,
                      float* CBUF) {
  pack_window(XREC, total, M, facm, facp, WSEG, CBUF);
}
__attribute__((target("avx2"))) void fold_power_avx2(const float* CBUF, int M, float den,
                                                     float* PWR) {
  fold_power(CBUF, M, den, PWR);
}
void fold_power_base(const float* CBUF, int M, float den, float* PWR) {
  fold_power(CBUF, M, den, PWR);
}

bool have_avx2() {
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes;
}

// The triangular window energy for half-length M, kept in fs for the next call.
float window_energy(FftState& fs, int M) {
  if (fs.WINM != M) {
    const float facm = static_cast<float>(M);
    const float facp = 1.0f / facm;
    float sumw = 0.0f;
    for (int j = 1; j <= 2 * M; ++j) {
      const float w = 1.0f - std::fabs((static_cast<float>(j - 1) - facm) * facp);
      sumw = sumw + w * w;
    }
    fs.WINE = sumw;
    fs.WINM = M;
  }
  return fs.WINE;
}

// Windowed values XREC(j) * w(j) for j = 1..nfill into a[0..nfill-1].
__attribute__((always_inline)) inline void windowed(const float* __restrict XREC, int nfill, int M,
                                                    float* __restrict a) {
  const float facm = static_cast<float>(M);
  const float facp = 1.0f / facm;
  for (int j = 1; j <= nfill; ++j) {
    const float w = 1.0f - std::fabs((static_cast<float>(j - 1) - facm) * facp);
    a[j - 1] = XREC[j] * w;
  }
}

// The folded power of the split transform (entry J is re[J-1] + i im[J-1]), the same sums
// in the same order as from CBUF, onto a cleared PWR(1..M): the power of entries J and
// 2M+2-J, divided by den. Eight J at a time, the mirror entries read backwards.
__attribute__((always_inline)) inline void fold_split(const float* __restrict re,
                                                      const float* __restrict im, int M, float den,
                                                      float* __restrict PWR) {
  using simd::v8;
  const int K = 2 * M;
  PWR[1] = (0.0f + re[0] * re[0]) + im[0] * im[0];
  int J = 2;
  for (; J + 7 <= M; J += 8) {
    v8 r, i, mr, mi;
    simd::load8(r, re + J - 1);
    simd::load8(i, im + J - 1);
    simd::load8(mr, re + K - 6 - J);  // mirrors of J+7 .. J
    simd::load8(mi, im + K - 6 - J);
    mr = __builtin_shufflevector(mr, mr, 7, 6, 5, 4, 3, 2, 1, 0);
    mi = __builtin_shufflevector(mi, mi, 7, 6, 5, 4, 3, 2, 1, 0);
    const v8 zero = {};
    v8 p = (zero + (((i * i) + (r * r)) + mi * mi)) + mr * mr;
    simd::store8(PWR + J, p);
  }
  for (; J <= M; ++J) {
    const float a = im[J - 1] * im[J - 1];
    const float b = re[J - 1] * re[J - 1];
    const float c = im[K + 1 - J] * im[K + 1 - J];
    const float d = re[K + 1 - J] * re[K + 1 - J];
    PWR[J] = (0.0f + ((a + b) + c)) + d;
  }
  for (int j = 1; j <= M; ++j) PWR[j] = PWR[j] / den;
}

__attribute__((target("avx2"))) void windowed_avx2(const float* XREC, int nfill, int M, float* a) {
  windowed(XREC, nfill, M, a);
}
void windowed_base(const float* XREC, int nfill, int M, float* a) { windowed(XREC, nfill, M, a); }
__attribute__((target("avx2"))) void fold_split_avx2(const float* re, const float* im, int M,
                                                     float den, float* PWR) {
  fold_split(re, im, M, den, PWR);
}
void fold_split_base(const float* re, const float* im, int M, float den, float* PWR) {
  fold_split(re, im, M, den, PWR);
}

// The estimator for a record filled with zeros from nfill + 1 on, nfill <= M: the packed
// entries are XREC(j) w(j) + 0i for j <= nfill and +0 + 0i beyond, so the windowed values
// go straight into the transform of a zero-filled record, whose split result is folded.
// PWR(1..M) comes out bit for bit as from SPCTRM; CBUF and WSEG are not used.
void spctrm_zero_filled(FftState& fs, int M, int nfill, int n) {
  const float E = window_energy(fs, M);
  float* a = fs.WSEG.data();
  const bool wide = have_avx2();
  if (wide) {
    windowed_avx2(fs.XREC.data(), nfill, M, a);
  } else {
    windowed_base(fs.XREC.data(), nfill, M, a);
  }
  if (!FOUR1_zero_filled(a, nfill, n, 1, fs.FRE.data(), fs.FIM.data())) {
    NullConsole quiet;
    SPCTRM(fs, M, true, quiet);
    return;
  }
  const float den = static_cast<float>(4 * M) * E;
  if (wide) {
    fold_split_avx2(fs.FRE.data(), fs.FIM.data(), M, den, fs.PWR.data());
  } else {
    fold_split_base(fs.FRE.data(), fs.FIM.data(), M, den, fs.PWR.data());
  }
}

}  // namespace

void SPCTRM(FftState& fs, int M, bool silent, Console& con) {
  if (M < 1 || M > MAXFFT / 2 || (M & (M - 1)) != 0) return;
  const float* XREC = fs.XREC.data();
  float* WSEG = fs.WSEG.data();
  float* CBUF = fs.CBUF.data();
  float* PWR = fs.PWR.data();
  const int total = fs.Total_Npts;

  // 1. Triangular window 1 - |((j-1) - M) * (1/M)| (1/M computed once) and its energy,
  // summed in order. The energy depends on M only and is kept for the next call.
  const float facm = static_cast<float>(M);
  const float facp = 1.0f / facm;
  const float E = window_energy(fs, M);

  // 2. Clear the spectrum.
  std::fill(PWR + 1, PWR + M + 1, 0.0f);

  // 3-5. Segment reads, packing, window.
  if (have_avx2()) {
    pack_window_avx2(XREC, total, M, facm, facp, WSEG, CBUF);
  } else {
    pack_window_base(XREC, total, M, facm, facp, WSEG, CBUF);
  }

  // 6. Transform.
  FOUR1(fs, 2 * M, 1);

  // 7, 8. Folded power, divided by 4M times the window energy.
  const float den = static_cast<float>(4 * M) * E;
  if (have_avx2()) {
    fold_power_avx2(CBUF, M, den, PWR);
  } else {
    fold_power_base(CBUF, M, den, PWR);
  }

  // 9. Values consumed from the record.
  if (!silent) con.write(" \n" + fmt::I(3LL * M, 10) + " points used in FFT\n");
}

}  // namespace torve
