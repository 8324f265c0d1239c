#include "output/picture.hpp"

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
    // The name first; a long reason is cut at the end of the row (standard error has it).
    d.show_until_next_input(
        2, c0 + 1, fmt::A(" ***** picture not written: " + std::string(name) + ": " + why, 80), 15,
        12);
    return false;
  }
  std::error_code ec;
  std::string full = std::filesystem::absolute(path, ec).string();
  if (ec) full = path;
  d.show_until_next_input(2, c0 + 1, fmt::A(fitted(" picture written: ", full), 80), 0, 7);
  return true;
}

}  // namespace torve
