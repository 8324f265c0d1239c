// Fixed-field text formatting and reading, as the program prints and reads numbers:
// Fw.d, Iw, 1PEw.d, nX, Aw on output; integer and real fields and free lists on input.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace torve::fmt {

// Fw.d: fixed point, width w, d decimals, right-aligned; w asterisks if it does not fit.
// Exact decimal ties round away from zero.
std::string F(double v, int w, int d);
// F and E into out[0..w-1], exactly w characters and no terminating NUL: for writers of
// many lines.
void put_F(char* out, double v, int w, int d);
void put_E(char* out, double v, int w, int d);
// The same two formats worked out digit by digit from the binary value (what F and E do
// wherever a value might be a decimal tie; elsewhere they take a shorter way to the same
// characters).
std::string F_exact(double v, int w, int d);
std::string E_exact(double v, int w, int d);
// Iw: integer right-aligned in w characters; w asterisks if it does not fit.
std::string I(long long v, int w);
// 1PEw.d: one digit before the point, d after, exponent "E+dd" (or "+ddd" past 99).
std::string E(double v, int w, int d);
// nX: n blanks.
std::string X(int n);
// Aw: text in w characters (cut on the right, or padded with blanks on the right).
std::string A(std::string_view s, int w);

// A text field without its trailing blanks (the inverse of Aw for text that fits).
std::string without_trailing_blanks(std::string_view s);

// NINT: nearest integer, halves away from zero.
long long nint(double v);

// Reads an integer from a fixed field: blanks are ignored, an all-blank field is 0.
// Returns false if the field holds anything but an optional sign and digits.
bool read_int(std::string_view field, long long* out);
// Reads a real from a fixed field at face value: "5000" is 5000.0, "1" is 1.0, "0.3" is
// 0.3; blanks are ignored, an all-blank field is 0, an exponent (E or D) may follow.
bool read_real(std::string_view field, double* out);

// A typed answer line read as consecutive fixed fields of width w. An answer longer than
// its fields (anything but blanks past the last one, or a number running on from one
// field into the next) is unreadable, never read in part: the question is asked again.
bool read_int_fields(std::string_view line, int w, int count, std::vector<long long>* out);
bool read_real_fields(std::string_view line, int w, int count, std::vector<double>* out);
// Free-format list: values separated by blanks or commas; "/" ends the list.
// Fewer values than wanted leave the rest of *out untouched (as a list read does).
bool read_free_reals(std::string_view line, std::vector<double>* out);
bool read_free_ints(std::string_view line, std::vector<long long>* out);

}  // namespace torve::fmt
