// The result files that other programs read (the line list, the line catalogue): where they
// go, and their fixed-width, blank-separated columns, in which numbers never overflow into
// asterisks, "nan" stands for a column that does not apply, file names hold no blanks, and
// a comment line names the columns over them.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace torve::columns {

// A number in a field of width w: Fw.d when it fits, else the exponential form in the same
// width, and "nan" for a value that is not a finite number.
std::string num(double v, int w, int d);

// A file name as one column: blanks and control characters become "_", an empty name "-".
std::string file_column(std::string name);

// One column of a data line: its name in the header, its width (0: the last, unbounded
// column) and whether it holds text (left-aligned) rather than a number (right-aligned).
struct Column {
  const char* name;
  int width;
  bool text;
};

// The comment line naming the columns, each name over its column; "!" takes the first
// place of the first one. No line end.
std::string column_names(std::span<const Column> columns);

}  // namespace torve::columns

namespace torve {

// The result file `name` in the spectra directory DIRNAM (trailing blanks dropped, "/"
// between them).
std::string file_in_directory(const std::string& DIRNAM, std::string_view name);

}  // namespace torve
