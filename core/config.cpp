#include "core/config.hpp"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <utility>

#include "core/fmt.hpp"
#include "core/regular_file.hpp"

namespace torve {

std::string default_config_path() {
  // Only an absolute path names the configuration directory; a relative one would depend
  // on where the program starts, and the XDG rules have it ignored.
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/torve/torve.cfg";
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : ".") + "/.config/torve/torve.cfg";
}

uint32_t font_attribute_value(int code) {
  static const uint32_t kValues[16] = {0,    0x80000000, 0x2,    0x1,    0x4,   0x10,
                                       0x20, 0x100,      0x200,  0x300,  0x400, 0x500,
                                       0x0,  0x1000,     0x2000, 0xFF000};
  return code >= 1 && code <= 15 ? kValues[code] : 0;
}

namespace {

// A line taken as 80 characters: longer lines cut, shorter ones padded with blanks.
std::string card(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  line.resize(80, ' ');
  return line;
}

// A configuration file is a few lines; more than this is read no further.
constexpr size_t kMaxConfigBytes = 64 * 1024;

// The first digits of a line outside columns 36-39, and the column where they start: a
// number written in the wrong place.
std::pair<std::string, int> stray_number(const std::string& c) {
  for (size_t i = 0; i < c.size(); ++i) {
    if (i >= 35 && i < 39) continue;
    if (!std::isdigit(static_cast<unsigned char>(c[i]))) continue;
    size_t e = i;
    while (e < c.size() && std::isdigit(static_cast<unsigned char>(c[e]))) ++e;
    return {c.substr(i, e - i), static_cast<int>(i) + 1};
  }
  return {"", 0};
}

// Why a window width or height line gives no usable size ("width" or "height" in `what`,
// between lo and hi pixels); empty when *v holds the size.
std::string size_problem(const std::string& c, const char* what, int lo, long long* v) {
  const std::string label = std::string("window ") + what;
  if (c[0] == '!') return label + ": the line is a comment line, not the " + what;
  const std::string field = c.substr(35, 4);
  const bool blank = field.find_first_not_of(' ') == std::string::npos;
  if (blank) {
    const auto [digits, col] = stray_number(c);
    if (digits.empty()) return label + ": columns 36-39 hold no number";
    return label + ": columns 36-39 hold no number; found '" + digits + "' at column " +
           std::to_string(col);
  }
  if (!fmt::read_int(field, v)) {
    return label + ": columns 36-39 hold '" + field + "', not a number";
  }
  // Digits running on past column 39 belong to the number: 16385 is not 1638.
  if (std::isdigit(static_cast<unsigned char>(c[38])) &&
      std::isdigit(static_cast<unsigned char>(c[39]))) {
    const size_t from = c.find_first_not_of(' ', 35);
    size_t end = 39;
    while (end < c.size() && std::isdigit(static_cast<unsigned char>(c[end]))) ++end;
    const std::string number = c.substr(from, end - from);
    if (!fmt::read_int(number, v)) return label + ": '" + number + "' is not a size";
  }
  if (*v < lo) {
    return label + " " + std::to_string(*v) + " is below " + std::to_string(lo) + " pixels";
  }
  if (*v > kMaxWindowSide) {
    return label + " " + std::to_string(*v) + " is above " + std::to_string(kMaxWindowSide) +
           " pixels";
  }
  return "";
}

}  // namespace

ConfigResult read_config(const std::string& path) {
  ConfigResult r;
  r.path = path;
  std::string text, why;
  bool more = false;
  if (!read_regular_file(path, kMaxConfigBytes, &text, &more, &why)) {
    if (errno == ENOENT) return r;  // missing: defaults, IFOUND = 0
    if (errno == EINVAL) {
      // Not a file at all (a directory, a FIFO, a device): refused.
      r.status = ConfigStatus::kReadError;
      r.problem = why;
      return r;
    }
    // There, but out of reach (no permission): the defaults, and the title screen says why.
    r.unreadable = why;
    return r;
  }

  // A line cut by the limit is not read as a line.
  if (more) text.erase(text.find_last_of('\n') + 1);

  int lineno = 0;
  size_t at = 0;
  auto next = [&](std::string* out) {
    if (at >= text.size()) return false;
    const size_t nl = text.find('\n', at);
    const size_t end = nl == std::string::npos ? text.size() : nl;
    *out = card(text.substr(at, end - at));
    at = end + 1;
    ++lineno;
    return true;
  };
  auto fail = [&](const std::string& what) {
    r.status = ConfigStatus::kReadError;
    r.line = lineno;
    r.problem = what;
    if (more) r.problem += " within its first " + std::to_string(kMaxConfigBytes / 1024) + " KiB";
    return r;
  };
  auto number = [&](const std::string& c, long long* v) {
    return fmt::read_int(std::string_view(c).substr(35, 4), v);
  };

  std::string c;
  // Comment lines before the width.
  do {
    if (!next(&c)) {
      ++lineno;
      return fail("the file ends before the window width");
    }
  } while (c[0] == '!');
  long long width = 0, height = 0;
  std::string problem = size_problem(c, "width", kMinWindowWidth, &width);
  int problem_line = lineno;
  if (!next(&c)) {
    ++lineno;
    return fail("the file ends before the window height");
  }
  if (problem.empty()) {
    problem = size_problem(c, "height", kMinWindowHeight, &height);
    problem_line = lineno;
  }
  if (!next(&c)) {
    ++lineno;
    return fail("the file ends before the typeface");
  }
  std::string face = c.substr(35, 30);
  face.erase(face.find_last_not_of(' ') + 1);

  uint32_t attrs = 0;
  for (;;) {
    if (!next(&c)) {
      ++lineno;
      return fail("the file ends before its closing \"!\" line");
    }
    if (c[0] == '!') break;
    long long code = 0;
    if (!number(c, &code)) return fail("the font attribute code (columns 36-39) is not a number");
    if (code < 1 || code > 15) {
      r.status = ConfigStatus::kIllegalCode;
      r.bad_code = static_cast<int>(code);
      r.line = lineno;
      return r;
    }
    attrs += font_attribute_value(static_cast<int>(code));
  }

  r.status = ConfigStatus::kRead;
  r.IFOUND = 1;
  if (problem.empty()) {
    r.window.width = static_cast<int>(width);
    r.window.height = static_cast<int>(height);
  } else {
    r.size_problem = problem;
    r.size_line = problem_line;
  }
  r.window.typeface = face;
  r.window.attributes = attrs;
  r.window.font_requested = true;
  return r;
}

std::string config_template() {
  const WindowConfig d;
  // Columns 1-35 describe a line; its value starts in column 36.
  auto setting = [](std::string label, const std::string& value) {
    label.resize(35, ' ');
    return label + value + "\n";
  };
  return "! TORVE configuration: the size of the window and the typeface of its text.\n"
         "! Every line is read as 80 characters. Columns 1-35 describe the line and are\n"
         "! not read; its value stands from column 36 on: a number in columns 36-39, the\n"
         "! typeface in columns 36-65. The lines keep this order: comments beginning\n"
         "! with \"!\", width, height, typeface, font attribute codes (none or more), and\n"
         "! a closing line beginning with \"!\". Every value below is the default.\n"
         "!" +
         std::string(34, ' ') +
         "column 36\n"
         "!" +
         std::string(34, ' ') + "v\n" + setting("window width (pixels)", fmt::I(d.width, 4)) +
         setting("window height (pixels)", fmt::I(d.height, 4)) + setting("typeface", d.typeface) +
         "!\n"
         "! The \"!\" line above ends the settings: nothing after it is read.\n"
         "! Font attribute codes 1..15 go between the typeface and that line, one a\n"
         "! line, in columns 36-39. They add up: 7 to 11 choose a weight (they add 1 to\n"
         "! 5 to a number n, weight 100 n), 4 bold where no weight is chosen, 2 italic;\n"
         "! 1, 3, 5, 6 and 12 to 15 choose nothing. For bold text, put this line there\n"
         "! with a blank in place of its \"!\":\n" +
         setting("!font attribute code", fmt::I(4, 4));
}

}  // namespace torve
