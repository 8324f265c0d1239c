#include "core/config.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/fmt.hpp"

namespace torve {

std::string default_config_path() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] != '\0') return std::string(xdg) + "/torve/torve.cfg";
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

}  // namespace

ConfigResult read_config(const std::string& path) {
  ConfigResult r;
  r.path = path;
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    r.status = ConfigStatus::kReadError;
    r.problem = "it is a directory, not a file";
    return r;
  }
  std::ifstream in(path);
  if (!in) return r;  // missing: defaults, IFOUND = 0

  int lineno = 0;
  std::string raw;
  auto next = [&](std::string* out) {
    if (!std::getline(in, raw)) return false;
    ++lineno;
    *out = card(raw);
    return true;
  };
  auto fail = [&](const std::string& what) {
    r.status = ConfigStatus::kReadError;
    r.line = lineno;
    r.problem = what;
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
  if (!number(c, &width)) return fail("the window width (columns 36-39) is not a number");
  if (!next(&c)) {
    ++lineno;
    return fail("the file ends before the window height");
  }
  if (!number(c, &height)) return fail("the window height (columns 36-39) is not a number");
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
  r.window.width = static_cast<int>(width);
  r.window.height = static_cast<int>(height);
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
