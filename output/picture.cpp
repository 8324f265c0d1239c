#include "output/picture.hpp"

#include <algorithm>
#include <filesystem>

#include "core/fmt.hpp"
#include "display/png_writer.hpp"
#include "output/text_columns.hpp"

namespace torve {
namespace {

// Text that fits the 80-column row after `lead`: a long path keeps its end, which names
// the file.
std::string fitted(const std::string& lead, const std::string& text) {
  const size_t room = 80 - lead.size();
  if (text.size() <= room) return lead + text;
  return lead + "..." + text.substr(text.size() - (room - 3));
}

// The failure row: the picture's name and the reason. A long name is shortened at its
// start so that the reason stays in view, down to its last kNameKept characters; past that
// the reason is cut at the end of the row (standard error has it whole).
constexpr size_t kNameKept = 24;
std::string failure_row(std::string_view name, const std::string& why) {
  const std::string lead = " ***** picture not written: ", tail = ": " + why;
  const size_t room = 80 > lead.size() + tail.size() ? 80 - lead.size() - tail.size() : 0;
  const size_t keep = std::max(room, kNameKept);
  std::string shown(name);
  if (shown.size() > keep) shown = "..." + shown.substr(shown.size() - (keep - 3));
  return fmt::A(lead + shown + tail, 80);
}

}  // namespace

bool save_picture(Display& d, const std::string& DIRNAM, std::string_view name) {
  const std::string path = file_in_directory(DIRNAM, name);
  const int c0 = (d.NCOLS() - 80) / 2;
  std::string err;
  if (!write_png(path, d.canvas(), &err)) {
    // The writer names the file; the row gives the reason after the name.
    const std::string prefix = "cannot write " + path + ": ";
    const std::string why = err.rfind(prefix, 0) == 0 ? err.substr(prefix.size()) : err;
    d.report("cannot write " + path + ": " + why);
    d.show_until_next_input(2, c0 + 1, failure_row(name, why), 15, 12);
    return false;
  }
  std::error_code ec;
  std::string full = std::filesystem::absolute(path, ec).string();
  if (ec) full = path;
  d.show_until_next_input(2, c0 + 1, fmt::A(fitted(" picture written: ", full), 80), 0, 7);
  return true;
}

}  // namespace torve
