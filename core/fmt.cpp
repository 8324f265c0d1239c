#include "core/fmt.hpp"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace torve::fmt {
namespace {

std::string stars(int w) { return std::string(w > 0 ? w : 0, '*'); }

using u128 = unsigned __int128;

// 10**p for p = 0..38, the powers that fit 128 bits.
constexpr int kMaxPow10 = 38;
u128 pow10(int p) {
  u128 r = 1;
  for (int i = 0; i < p; ++i) r *= 10;
  return r;
}

// a * 10**s (a >= 0 finite) split into its integer part and whether the rest is at least
// one half, computed exactly from the binary value a = m * 2**e. False when the integers
// involved do not fit 128 bits; the caller then takes the long way.
struct Scaled {
  u128 floor = 0;
  bool half_or_more = false;
};
bool scale_exact(double a, int s, Scaled* out) {
  if (a == 0) {
    *out = Scaled{};
    return true;
  }
  if (s > kMaxPow10 || s < -kMaxPow10) return false;
  int ex = 0;
  const double fr = std::frexp(a, &ex);
  const uint64_t m = static_cast<uint64_t>(std::ldexp(fr, 53));  // exact: 53 bits
  const int e = ex - 53;
  const u128 kTop = ~static_cast<u128>(0) >> 1;  // keeps every sum below 2**128
  u128 num = m, den = 1;
  if (s >= 0) {
    const u128 p = pow10(s);
    if (num > kTop / p) return false;
    num *= p;
  } else {
    den = pow10(-s);
  }
  if (e >= 0) {
    if (e > 126 || num > (kTop >> e)) return false;
    num <<= e;
  } else {
    const int k = -e;
    if (k > 126 || den > (kTop >> k)) {
      // The divisor passes 2**127 while the numerator stays below it: less than one half.
      if (num <= kTop && k > 127) {
        *out = Scaled{};
        return true;
      }
      return false;
    }
    den <<= k;
  }
  out->floor = num / den;
  const u128 rest = num % den;
  out->half_or_more = rest >= den - rest;
  return true;
}

std::string decimal(u128 v) {
  char buf[48];
  int i = sizeof buf;
  do {
    buf[--i] = static_cast<char>('0' + static_cast<int>(v % 10));
    v /= 10;
  } while (v != 0);
  return std::string(buf + i, sizeof buf - i);
}

// Decimal digits of |v| with d decimals, ties away from zero: at least one digit before
// the point. Exact integer arithmetic where it fits 128 bits (every number a screen or
// file of this program prints); otherwise glibc's exact expansion, rounded here.
std::string fixed_digits(double v, int d) {
  Scaled sc;
  if (d >= 0 && scale_exact(std::fabs(v), d, &sc)) {
    std::string digits = decimal(sc.floor + (sc.half_or_more ? 1 : 0));
    if (static_cast<int>(digits.size()) < d + 1) digits.insert(0, d + 1 - digits.size(), '0');
    const size_t ilen = digits.size() - static_cast<size_t>(d);
    std::string out = digits.substr(0, ilen);
    out.push_back('.');
    out.append(digits, ilen, std::string::npos);
    return out;
  }
  char buf[512];
  // 40 extra digits is more than a double's exact expansion needs to decide a tie
  // for every value that can be printed in a field of this program.
  int extra = d + 40;
  if (extra > 300) extra = 300;
  std::snprintf(buf, sizeof buf, "%.*f", extra, std::fabs(v));
  std::string s = buf;
  size_t point = s.find('.');
  std::string ip = s.substr(0, point);
  std::string fp = s.substr(point + 1);
  bool round_up = fp[d] >= '5';
  std::string digits = ip + fp.substr(0, d);
  if (round_up) {
    int i = static_cast<int>(digits.size()) - 1;
    while (i >= 0) {
      if (digits[i] == '9') {
        digits[i] = '0';
        --i;
      } else {
        ++digits[i];
        break;
      }
    }
    if (i < 0) digits.insert(digits.begin(), '1');
  }
  size_t ilen = digits.size() - d;
  std::string out = digits.substr(0, ilen);
  // Drop leading zeros of the integer part, keep one.
  size_t nz = out.find_first_not_of('0');
  out = nz == std::string::npos ? "0" : out.substr(nz);
  out.push_back('.');  // Fw.0 still prints its decimal point
  out.append(digits, ilen, std::string::npos);
  return out;
}

// The d + 1 significant digits of a > 0 rounded half away from zero, and the power of ten
// of the first, exactly; false when the integers do not fit (the caller then takes the
// long way).
bool significant_digits(double a, int d, std::string* digits, int* exp10) {
  if (d < 0 || d > 30) return false;
  int e10 = static_cast<int>(std::floor(std::log10(a)));
  const u128 lo = pow10(d), hi = pow10(d + 1);
  Scaled sc;
  // log10 can be one off near powers of ten; the exact integer part settles it.
  for (int tries = 0; tries < 3; ++tries) {
    if (!scale_exact(a, d - e10, &sc)) return false;
    if (sc.floor >= hi) {
      ++e10;
    } else if (sc.floor < lo) {
      --e10;
    } else {
      u128 n = sc.floor + (sc.half_or_more ? 1 : 0);
      if (n == hi) {
        n = lo;
        ++e10;
      }
      *digits = decimal(n);
      *exp10 = e10;
      return true;
    }
  }
  return false;
}

}  // namespace

// Fw.d and 1PEw.d the exact way: every digit from the binary value, ties away from zero.
std::string F_exact(double v, int w, int d) {
  if (std::isnan(v) || std::isinf(v)) return stars(w);
  std::string body = fixed_digits(v, d);
  bool all_zero = body.find_first_not_of("0.") == std::string::npos;
  bool neg = std::signbit(v) && !all_zero;
  std::string s(neg ? 1 : 0, '-');
  s.append(body);
  if (static_cast<int>(s.size()) > w) {
    // The optional leading zero goes first when the field is tight.
    if (body.size() >= 2 && body[0] == '0' && body[1] == '.') {
      s.assign(neg ? 1 : 0, '-');
      s.append(body, 1, std::string::npos);
    }
    if (static_cast<int>(s.size()) > w) return stars(w);
  }
  return std::string(w - s.size(), ' ') + s;
}

std::string E_exact(double v, int w, int d) {
  if (std::isnan(v) || std::isinf(v)) return stars(w);
  int exp10 = 0;
  std::string mant;
  if (v == 0) {
    mant = "0." + std::string(d, '0');
  } else if (std::string sig; significant_digits(std::fabs(v), d, &sig, &exp10)) {
    mant = sig.substr(0, 1) + "." + sig.substr(1);
  } else {
    // Mantissa with one digit before the point, d after; found from the exact %e form,
    // then rounded away from zero on ties the same way as F.
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*e", d + 40, std::fabs(v));
    std::string s = buf;
    size_t e = s.find('e');
    exp10 = std::atoi(s.c_str() + e + 1);
    std::string digits = s.substr(0, 1) + s.substr(2, e - 2);  // all significant digits
    bool up = digits[d + 1] >= '5';
    digits.resize(d + 1);
    if (up) {
      int i = d;
      while (i >= 0 && digits[i] == '9') digits[i--] = '0';
      if (i < 0) {
        digits.insert(digits.begin(), '1');
        digits.pop_back();
        ++exp10;
      } else {
        ++digits[i];
      }
    }
    mant = digits.substr(0, 1) + "." + digits.substr(1);
  }
  char ebuf[16];
  int ae = std::abs(exp10);
  if (ae <= 99) {
    std::snprintf(ebuf, sizeof ebuf, "E%c%02d", exp10 < 0 ? '-' : '+', ae);
  } else if (ae <= 999) {
    std::snprintf(ebuf, sizeof ebuf, "%c%03d", exp10 < 0 ? '-' : '+', ae);
  } else {
    return stars(w);
  }
  std::string s = (v < 0 ? "-" : "") + mant + ebuf;
  if (static_cast<int>(s.size()) > w) return stars(w);
  return std::string(w - s.size(), ' ') + s;
}

std::string without_trailing_blanks(std::string_view s) {
  const size_t e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

std::string I(long long v, int w) {
  std::string s = std::to_string(v);
  if (static_cast<int>(s.size()) > w) return stars(w);
  return std::string(w - s.size(), ' ') + s;
}

namespace {

// The exponent of the lowest set bit of a finite a > 0: a = odd * 2**result.
int lowest_bit_exponent(double a) {
  const uint64_t bits = std::bit_cast<uint64_t>(a);
  const int field = static_cast<int>((bits >> 52) & 0x7FF);
  uint64_t m = bits & ((uint64_t{1} << 52) - 1);
  int e = -1074;
  if (field != 0) {
    m |= uint64_t{1} << 52;
    e = field - 1075;
  }
  return e + std::countr_zero(m);
}

// a * 10**s (a > 0) is a decimal tie, exactly halfway between two integers, only if
// 2 a 10**s is an odd integer, which needs the lowest set bit of a at 2**-(s+1). The
// shortest ways of rounding (to_chars) and the program's (halves away from zero) differ
// only there; everywhere else the correctly rounded digits are the same.
bool may_be_tie(double a, int s) { return lowest_bit_exponent(a) + s + 1 == 0; }

constexpr double kFastLimit = 1e15;  // below this, to_chars' digits fit the buffers below

// The digits of |v| (finite) with d decimals, at least one digit before the point and the
// point always written, into buf; false where the exact way is needed.
bool fast_fixed(double a, int d, char* buf, int* len) {
  if (d < 0 || d > 20 || !(a < kFastLimit)) return false;
  if (a != 0 && may_be_tie(a, d)) return false;
  const std::to_chars_result r = std::to_chars(buf, buf + 48, a, std::chars_format::fixed, d);
  if (r.ec != std::errc()) return false;
  char* end = r.ptr;
  if (d == 0) *end++ = '.';
  *len = static_cast<int>(end - buf);
  return true;
}

// Fw.d laid out from the digits of |v|: sign, the leading zero dropped when the field is
// tight, right-aligned, or asterisks.
void lay_out_fixed(char* out, bool negative_sign, const char* body, int len, int w) {
  bool all_zero = true;
  for (int i = 0; i < len; ++i) {
    if (body[i] != '0' && body[i] != '.') all_zero = false;
  }
  const bool neg = negative_sign && !all_zero;
  int size = len + (neg ? 1 : 0);
  if (size > w && len >= 2 && body[0] == '0' && body[1] == '.') {
    ++body;
    --len;
    --size;
  }
  if (size > w) {
    std::memset(out, '*', static_cast<size_t>(w));
    return;
  }
  const int pad = w - size;
  std::memset(out, ' ', static_cast<size_t>(pad));
  if (neg) out[pad] = '-';
  std::memcpy(out + w - len, body, static_cast<size_t>(len));
}

// The d + 1 significant digits of a > 0 (the point after the first; none for d = 0) and
// the power of ten, rounded as the program rounds; false where the exact way is needed.
bool fast_scientific(double a, int d, char* mant, int* mlen, int* exp10) {
  if (d < 0 || d > 17) return false;
  char buf[64];
  const std::to_chars_result r =
      std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, d);
  if (r.ec != std::errc()) return false;
  const char* e = static_cast<const char*>(std::memchr(buf, 'e', static_cast<size_t>(r.ptr - buf)));
  if (e == nullptr) return false;
  int x = 0;
  if (std::from_chars(e + (e[1] == '+' ? 2 : 1), r.ptr, x).ec != std::errc()) return false;
  // The power of ten of a itself is x, or x - 1 when rounding carried into a new digit.
  if (may_be_tie(a, d - x) || may_be_tie(a, d - x + 1)) return false;
  const int n = static_cast<int>(e - buf);
  std::memcpy(mant, buf, static_cast<size_t>(n));
  *mlen = n;
  if (d == 0) mant[(*mlen)++] = '.';
  *exp10 = x;
  return true;
}

}  // namespace

void put_F(char* out, double v, int w, int d) {
  if (w <= 0) return;
  char body[64];
  int len = 0;
  if (std::isfinite(v) && fast_fixed(std::fabs(v), d, body, &len)) {
    lay_out_fixed(out, std::signbit(v), body, len, w);
    return;
  }
  const std::string s = F_exact(v, w, d);
  std::memcpy(out, s.data(), static_cast<size_t>(w));
}

void put_E(char* out, double v, int w, int d) {
  if (w <= 0) return;
  char mant[64];
  int mlen = 0, exp10 = 0;
  bool fast = false;
  if (v == 0 && d >= 0 && d <= 40) {
    mant[0] = '0';
    mant[1] = '.';
    std::memset(mant + 2, '0', static_cast<size_t>(d));
    mlen = d + 2;
    fast = true;
  } else if (std::isfinite(v)) {
    fast = fast_scientific(std::fabs(v), d, mant, &mlen, &exp10);
  }
  if (fast) {
    const int ae = exp10 < 0 ? -exp10 : exp10;
    char ebuf[8];
    int elen;
    if (ae <= 99) {
      ebuf[0] = 'E';
      ebuf[1] = exp10 < 0 ? '-' : '+';
      ebuf[2] = static_cast<char>('0' + ae / 10);
      ebuf[3] = static_cast<char>('0' + ae % 10);
      elen = 4;
    } else {
      ebuf[0] = exp10 < 0 ? '-' : '+';
      ebuf[1] = static_cast<char>('0' + ae / 100);
      ebuf[2] = static_cast<char>('0' + ae / 10 % 10);
      ebuf[3] = static_cast<char>('0' + ae % 10);
      elen = 4;
    }
    const int size = (v < 0 ? 1 : 0) + mlen + elen;
    if (ae > 999 || size > w) {
      std::memset(out, '*', static_cast<size_t>(w));
      return;
    }
    char* p = out;
    std::memset(p, ' ', static_cast<size_t>(w - size));
    p += w - size;
    if (v < 0) *p++ = '-';
    std::memcpy(p, mant, static_cast<size_t>(mlen));
    std::memcpy(p + mlen, ebuf, static_cast<size_t>(elen));
    return;
  }
  const std::string s = E_exact(v, w, d);
  std::memcpy(out, s.data(), static_cast<size_t>(w));
}

std::string F(double v, int w, int d) {
  std::string s(static_cast<size_t>(std::max(w, 0)), ' ');
  put_F(s.data(), v, w, d);
  return s;
}

std::string E(double v, int w, int d) {
  std::string s(static_cast<size_t>(std::max(w, 0)), ' ');
  put_E(s.data(), v, w, d);
  return s;
}

std::string X(int n) { return std::string(n > 0 ? n : 0, ' '); }

std::string A(std::string_view s, int w) {
  std::string out(s.substr(0, static_cast<size_t>(w)));
  out.resize(static_cast<size_t>(w), ' ');
  return out;
}

long long nint(double v) { return static_cast<long long>(std::round(v)); }

namespace {
// A fixed field with its blanks removed (blanks in a number field are ignored).
std::string unblanked(std::string_view field) {
  std::string t;
  for (char c : field) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') t.push_back(c);
  }
  return t;
}
// True when a typed answer does not fit `count` fields of width w: something other than
// blanks stands past the last field, or a number runs on from one field into the next.
// Such an answer is asked again rather than read in part.
bool overruns_fields(std::string_view line, int w, int count) {
  const size_t end = static_cast<size_t>(w) * static_cast<size_t>(count);
  if (line.size() > end && line.find_first_not_of(" \t", end) != std::string_view::npos) {
    return true;
  }
  for (int k = 1; k < count; ++k) {
    const size_t b = static_cast<size_t>(k) * static_cast<size_t>(w);
    if (b < line.size() && line[b - 1] != ' ' && line[b] != ' ') return true;
  }
  return false;
}
}  // namespace

bool read_int(std::string_view field, long long* out) {
  const std::string t = unblanked(field);
  if (t.empty()) {
    *out = 0;
    return true;
  }
  size_t i = 0;
  bool neg = false;
  if (t[0] == '+' || t[0] == '-') {
    neg = t[0] == '-';
    i = 1;
  }
  if (i >= t.size()) {
    *out = 0;  // a lone sign reads as zero
    return true;
  }
  long long v = 0;
  for (; i < t.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(t[i]))) return false;
    if (v > (9223372036854775807LL - 9) / 10) return false;
    v = v * 10 + (t[i] - '0');
  }
  *out = neg ? -v : v;
  return true;
}

bool read_real(std::string_view field, double* out) {
  const std::string t = unblanked(field);
  if (t.empty()) {
    *out = 0;
    return true;
  }
  size_t i = 0;
  bool neg = false;
  if (t[i] == '+' || t[i] == '-') neg = t[i++] == '-';
  std::string mant;
  bool point = false;
  int frac_digits = 0;
  for (; i < t.size(); ++i) {
    char c = t[i];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      mant.push_back(c);
      if (point) ++frac_digits;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  long long ex = 0;
  bool has_exp = false;
  if (i < t.size()) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(t[i])));
    if (c == 'E' || c == 'D') {
      ++i;
    } else if (c != '+' && c != '-') {
      return false;
    }
    if (!read_int(t.substr(i), &ex)) return false;
    if (i >= t.size()) return false;
    has_exp = true;
  }
  if (mant.empty()) {
    if (has_exp) return false;
    *out = 0;  // "." or a lone sign read as zero
    return true;
  }
  // The digits as typed: a number without a decimal point is a whole number.
  std::string lit = mant + "e" + std::to_string(ex - frac_digits);
  *out = std::strtod(lit.c_str(), nullptr);
  if (neg) *out = -*out;
  return true;
}

namespace {
// `count` fields of width w read one by one with `read` (read_int or read_real); a field
// past the end of the line is empty.
template <class T>
bool read_fields(std::string_view line, int w, int count, std::vector<T>* out,
                 bool (*read)(std::string_view, T*)) {
  out->assign(static_cast<size_t>(count), T{});
  if (overruns_fields(line, w, count)) return false;
  for (int k = 0; k < count; ++k) {
    size_t start = static_cast<size_t>(k) * w;
    std::string_view f = start < line.size() ? line.substr(start, w) : std::string_view();
    if (!read(f, &(*out)[k])) return false;
  }
  return true;
}
}  // namespace

bool read_int_fields(std::string_view line, int w, int count, std::vector<long long>* out) {
  return read_fields(line, w, count, out, read_int);
}

bool read_real_fields(std::string_view line, int w, int count, std::vector<double>* out) {
  return read_fields(line, w, count, out, read_real);
}

namespace {
// Splits a free-format list into its items; "/" ends the list.
std::vector<std::string> free_items(std::string_view line) {
  std::vector<std::string> items;
  std::string cur;
  bool have = false;
  for (char c : line) {
    if (c == '/') break;
    if (c == ' ' || c == ',' || c == '\t') {
      if (have) items.push_back(cur);
      cur.clear();
      have = false;
    } else {
      cur.push_back(c);
      have = true;
    }
  }
  if (have) items.push_back(cur);
  return items;
}
}  // namespace

bool read_free_reals(std::string_view line, std::vector<double>* out) {
  auto items = free_items(line);
  for (size_t k = 0; k < items.size() && k < out->size(); ++k) {
    if (!read_real(items[k], &(*out)[k])) return false;
  }
  return true;
}

bool read_free_ints(std::string_view line, std::vector<long long>* out) {
  auto items = free_items(line);
  for (size_t k = 0; k < items.size() && k < out->size(); ++k) {
    if (!read_int(items[k], &(*out)[k])) return false;
  }
  return true;
}

}  // namespace torve::fmt
