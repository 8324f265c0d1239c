// The line list: every line measured on the FFT screen (a peak, the marker taken as a
// line, the plain or weighted mean of a doublet) becomes one line of a text file, so the
// results outlive the status rows that show them. Columns are fixed-width and separated
// by blanks, comments start with "!", and the file name of the spectrum stands last.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "display/display.hpp"
#include "processing/peak.hpp"

namespace torve {

// The list's file in the spectra directory, unless the command line names another.
inline constexpr const char* kLineListName = "torve_lines.txt";
// The list in use: the one the command line named (`configured`), else kLineListName.
inline std::string line_list_file(const std::string& configured) {
  return configured.empty() ? kLineListName : configured;
}

struct LineEntry {
  enum class Kind { kPeak, kMarker, kMean, kWeightedMean };
  Kind kind = Kind::kPeak;
  double line = 0;    // MHz: the line frequency (for a mean: the mean frequency)
  float pos = 0;      // kHz on the IF axis (for a mean: the mean position)
  double err_hz;      // fit error, Hz (peaks)
  double fwhh;        // full width at half height, kHz (peaks)
  double height;      // peak height in display units (peaks)
  double f1, f2;      // MHz: the two lines of a mean, earlier one first
  double split;       // MHz: splitting of a mean
  double pump = 0;    // MHz
  std::string flags;  // comma-separated words, empty for none
  std::tm when{};     // local date and time of the measurement
  std::string file;   // spectral file name
  LineEntry();        // every column that may not apply starts as "nan"
};

// Entries of the measurement keys, with the numbers exactly as the result rows show them.
LineEntry peak_entry(const PeakResult& r, double FPUMP, const std::string& file);
LineEntry marker_entry(float pos, double FPUMP, const std::string& file);
LineEntry mean_entry(const PeakMean& m, const PeakState& ps, double FPUMP, const std::string& file);

// The comment lines that open a new list, the last one naming the columns.
std::string line_list_header();
// One data line (no line end).
std::string format_line_entry(const LineEntry& e);

// Adds one data line to the list at `path`: appended under a lock and synced, so that
// instances measuring at the same time never lose each other's lines; a new list starts
// with the header. The list is never rewritten. False with the reason when the line could
// not be added (the list is then as it was).
bool append_to_line_list(const std::string& path, const std::string& line, std::string* err);

// The newest data lines of the list at `path`, at most n, oldest first, read from the end
// of the file whatever its length. A last line cut short by an interrupted writer is left
// out; a list that does not exist yet has none. False with the reason when it cannot be
// read (not a regular file, no permission).
bool newest_list_lines(const std::string& path, size_t n, std::vector<std::string>* lines,
                       std::string* err);

// Key M of the FFT screen: the newest lines of the list that fit the text window, with
// the column names; waits for ENTER. The caller redraws its screen.
void show_line_list(Display& d, const std::string& path);

}  // namespace torve
