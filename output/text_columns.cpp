/*
 * Formats the columns of the result files. A number that fixed form would show as asterisks is
 * written in exponential form in the same width. A file name becomes one column with no blanks,
 * and the header places each name over its column. file_in_directory joins a directory and a name.
 */
#include "output/text_columns.hpp"

#include <cmath>

#include "core/fmt.hpp"

namespace torve::columns {

std::string num(double v, int w, int d) {
  if (!std::isfinite(v)) return fmt::A("", w - 3) + "nan";
  std::string s = fmt::F(v, w, d);
  if (s.find('*') == std::string::npos) return s;
  return fmt::E(v, w, w - 7);
}

std::string file_column(std::string name) {
  if (name.empty()) return "-";
  for (char& c : name) {
    if (static_cast<unsigned char>(c) <= ' ' || c == 127) c = '_';
  }
  return name;
}

std::string column_names(std::span<const Column> columns) {
  std::string names = "!";
  for (size_t i = 0; i < columns.size(); ++i) {
    const Column& c = columns[i];
    // The first field gives up one place to the leading "!", so the header keeps the data line's
    // widths.
    const int w = i == 0 ? c.width - 1 : c.width;
    if (i > 0) names += " ";
    if (c.width == 0) {
      names += c.name;
    } else if (c.text) {
      names += fmt::A(c.name, w);
    } else {
      names += fmt::A("", w - static_cast<int>(std::string_view(c.name).size())) + c.name;
    }
  }
  return names;
}

}  // namespace torve::columns

namespace torve {

std::string file_in_directory(const std::string& DIRNAM, std::string_view name) {
  const std::string dir = fmt::without_trailing_blanks(DIRNAM);
  if (dir.empty()) return std::string(name);
  return dir + (dir.back() == '/' ? "" : "/") + std::string(name);
}

}  // namespace torve
