/*
 * Builds the list of candidate spectral files for a directory. The directory is listed into name
 * and modification-time entries, which are sorted oldest first and filtered through
 * is_candidate_name; the names that pass fill FILNAM from slot 1 upward. Any listing error
 * discards the whole list and returns -1. Counting stops at the clamped max_spectra, where both a
 * report and a coloured banner name the option that raises it.
 */
#include "input/inpspe.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>
#include <vector>

namespace torve {

namespace {

// Extensions of files that are known not to be spectra.
constexpr std::array<std::string_view, 24> kUpperExt = {
    "FAR", "FOR", "EXE", "OBJ", "DAT", "LST", "OUT", "ARJ", "ASR", "INP", "ASF", "PAR",
    "LIN", "VAR", "BIN", "INT", "FIT", "CAT", "PMI", "COR", "STF", "GLE", "DOC", "BAK"};
// Each entry is paired by index with kUpperExt, so only an all-upper or all-lower extension
// matches; "Dat" is in neither table.
constexpr std::array<std::string_view, 24> kLowerExt = {
    "far", "for", "exe", "obj", "dat", "lst", "out", "arj", "asr", "inp", "asf", "par",
    "lin", "var", "bin", "int", "fit", "cat", "pmi", "cor", "stf", "gle", "doc", "bak"};

// How the limit is raised, as the limit message says.
std::string limit_option() {
  return "torve --max-spectra N reads up to N files, N at most " + std::to_string(kMostSpectra);
}

struct Entry {
  std::filesystem::file_time_type mtime;
  std::string name;
};

}  // namespace

bool is_candidate_name(std::string_view name) {
  if (name.empty() || name[0] == ' ' || name[0] == '.') return false;
  const size_t dot = name.rfind('.');
  const std::string_view base = dot == std::string_view::npos ? name : name.substr(0, dot);
  std::string ext(dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1));
  // Padding to three blanks lets col3 always take three characters: "a.f" gives "f  " and a name
  // with no dot gives "   ", and neither matches a three-letter entry.
  ext.resize(std::max<size_t>(ext.size(), 3), ' ');
  if (ext[0] == '~') return false;
  const std::string_view col3 = std::string_view(ext).substr(0, 3);
  for (size_t i = 0; i < kUpperExt.size(); ++i) {
    if (col3 == kUpperExt[i] || col3 == kLowerExt[i]) return false;
  }
  // For example "STATUS.MEA" has base "STATUS" and a col3 starting with "ME", so it is dropped;
  // only the first six characters of the base are tested.
  if (base.substr(0, 6) == "STATUS" && col3.substr(0, 2) == "ME") return false;
  return true;
}

int INPSPE(SpectrumStore& st, Console& con, const std::string& dir, std::string* err) {
  namespace fs = std::filesystem;
  con.write(" \n\n");

  std::error_code ec;
  const fs::path root = dir.empty() ? fs::path(".") : fs::path(dir);
  fs::directory_iterator it(root, ec);
  if (ec) {
    if (err) *err = ec.message();
    return -1;
  }
  std::vector<Entry> entries;
  // An error while advancing ends the loop, and the check after the loop turns it into -1.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    std::error_code e2;
    if (!it->is_regular_file(e2) || e2) continue;
    auto t = it->last_write_time(e2);
    if (e2) continue;
    entries.push_back({t, std::move(name)});
  }
  if (ec) {
    if (err) *err = ec.message();
    return -1;
  }
  // Equal times fall back to the name, so the order does not depend on the order of the listing.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.mtime != b.mtime) return a.mtime < b.mtime;
    return a.name < b.name;
  });

  int n = 0;
  // A max_spectra of 0 or below still reads one file.
  const int limit = std::clamp(st.max_spectra, 1, kMostSpectra);
  for (Entry& e : entries) {
    if (!is_candidate_name(e.name)) continue;
    ++n;
    st.ensure_slots(n);
    st.FILNAM[n] = std::move(e.name);
    if (n == limit) {
      const std::string count = std::to_string(limit);
      con.report("The current limit of " + count +
                 " on the number of files has been reached: no more will be read in (" +
                 limit_option() + ")");
      con.back_colour(12);
      con.text_colour(15);
      con.write(" \n\n ***** The current limit of " + count +
                " on the number of files has been reached\n ***** NO MORE WILL BE READ IN\n" +
                " ***** (" + limit_option() + ")\n\n");
      con.back_colour(7);
      con.text_colour(0);
      break;
    }
  }
  return n;
}

}  // namespace torve
