/*
 * Keeps the line list, a text file to which each FFT-screen measurement is appended as one
 * fixed-width line, and the screen that shows its newest lines. peak_entry, marker_entry and
 * mean_entry fill a LineEntry whose unset numbers stay nan. format_line_entry lays that entry out
 * in the kColumns order, and append_to_line_list passes it with the header to append_to_file.
 * newest_list_lines reads only the tail of the file and drops comment lines and cut-off last
 * lines. show_line_list condenses each remaining line with view_line and waits in wait_on_list.
 * The field count of kColumns ties the writer to both readers.
 */
#include "output/line_list.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <sstream>

#include "core/file_writer.hpp"
#include "core/fmt.hpp"
#include "core/regular_file.hpp"
#include "core/version.hpp"
#include "output/text_columns.hpp"

namespace torve {
namespace {

// Marks the columns that do not apply to an entry; the header explains "nan" to readers of the
// list.
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// Numbers never overflow into asterisks: the list is read by programs.
using columns::Column;
using columns::file_column;
using columns::num;

// Pads or cuts the text to w characters.
std::string left(std::string_view text, int w) { return fmt::A(text, w); }

// The word written in the kind column; "?" is reached only for a value outside the four kinds.
const char* kind_word(LineEntry::Kind k) {
  switch (k) {
    case LineEntry::Kind::kPeak:
      return "peak";
    case LineEntry::Kind::kMarker:
      return "marker";
    case LineEntry::Kind::kMean:
      return "mean";
    case LineEntry::Kind::kWeightedMean:
      return "wmean";
  }
  return "?";
}

// The current local time, filled in by localtime_r into a local tm.
std::tm now_local() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

// The columns of a data line, in order; the file name stands last.
constexpr Column kColumns[] = {
    {"kind", 6, true},        {"line/MHz", 11, false}, {"IF/kHz", 9, false},  {"err/Hz", 12, false},
    {"FWHH/kHz", 10, false},  {"height", 12, false},   {"f1/MHz", 11, false}, {"f2/MHz", 11, false},
    {"split/MHz", 10, false}, {"pump/MHz", 11, false}, {"flags", 15, true},   {"date", 10, true},
    {"time", 8, true},        {"file", 0, true},
};
// 14: the number of blank-separated fields of a complete data line, used to recognise cut-off
// lines and lines of another layout.
constexpr int kFields = static_cast<int>(std::size(kColumns));

// How much of the end of a list the M screen reads: far more than its rows show.
constexpr size_t kListTail = 256 * 1024;

// The number of blank-separated fields of a line.
int fields_of_line(const std::string& line) {
  // Words are counted as runs separated by whitespace, which is how the columns are separated.
  std::istringstream ss(line);
  int n = 0;
  for (std::string w; ss >> w;) ++n;
  return n;
}

}  // namespace

// Every optional number starts as nan, and `when` is the construction time that later fills the
// date and time columns.
LineEntry::LineEntry()
    : err_hz(kNan), fwhh(kNan), height(kNan), f1(kNan), f2(kNan), split(kNan), when(now_local()) {}

LineEntry peak_entry(const PeakResult& r, double FPUMP, const std::string& file) {
  LineEntry e;
  e.kind = LineEntry::Kind::kPeak;
  e.pos = r.FLINE;
  // The err column is in Hz: FERR x 1000, so 0.0025 gives 2.5.
  e.line = line_frequencies(r.FLINE, FPUMP).f;
  e.err_hz = r.FERR * 1000.0f;
  e.height = r.HPK;
  // "edge" takes precedence over "flat", and a width FHHI - FHLO is recorded only when neither
  // flag applies.
  if (r.edge) {
    e.flags = "edge";
  } else if (r.flat) {
    e.flags = "flat";
  } else {
    e.fwhh = r.FHHI - r.FHLO;
  }
  e.pump = FPUMP;
  e.file = file;
  return e;
}

// A marker fills only position, line, pump and file; every other number stays nan.
LineEntry marker_entry(float pos, double FPUMP, const std::string& file) {
  LineEntry e;
  e.kind = LineEntry::Kind::kMarker;
  e.pos = pos;
  e.line = line_frequencies(pos, FPUMP).f;
  e.pump = FPUMP;
  e.file = file;
  return e;
}

LineEntry mean_entry(const PeakMean& m, const PeakState& ps, double FPUMP,
                     const std::string& file) {
  LineEntry e;
  e.kind = m.weighted ? LineEntry::Kind::kWeightedMean : LineEntry::Kind::kMean;
  e.pos = m.xbar;
  // The mean and both component frequencies are lowered by 30.0: an fbar of 12345.678 gives
  // 12315.678.
  e.line = m.fbar - 30.0;
  e.f1 = ps.prev.fabs - 30.0;
  e.f2 = ps.last.fabs - 30.0;
  e.split = m.split;
  if (m.uses_unusable) e.flags = "failed";
  // The flags combine: both set gives "failed,noweight".
  if (m.weights_zero) e.flags += e.flags.empty() ? "noweight" : ",noweight";
  e.pump = FPUMP;
  e.file = file;
  return e;
}

// append_to_line_list passes this text, ending with the column names, together with each new line
// to append_to_file.
std::string line_list_header() {
  std::string h;
  h += "! TORVE line list, written by torve version " + std::string(kVersion) + "\n";
  h += "! One line per measurement on the FFT screen: kind peak (key O), marker (key 9, the\n";
  h += "! marker taken as a line), mean (key =) or wmean (key -, weighted by the square roots\n";
  h += "! of the heights). Frequencies in MHz; IF: position on the intermediate-frequency axis\n";
  h += "! in kHz (the pump at 30000 kHz); err: fit error in Hz; FWHH: full width at half\n";
  h += "! height in kHz; f1, f2: the two lines of a mean; flags: edge (the search reached the\n";
  h += "! end of the spectrum), flat (no peak), failed (a mean over such a result), noweight\n";
  h += "! (both heights 0: the plain mean), - for none. nan: the column does not apply.\n";
  return h + columns::column_names(kColumns) + "\n";
}

// Each field is separated by one blank and keeps its width; an empty flags field is written as "-"
// so that the line always has every field that fields_of_line counts.
std::string format_line_entry(const LineEntry& e) {
  char date[16], time[16];
  std::strftime(date, sizeof date, "%Y-%m-%d", &e.when);
  std::strftime(time, sizeof time, "%H:%M:%S", &e.when);
  std::string s = left(kind_word(e.kind), 6);
  s += " " + num(e.line, 11, 4);
  s += " " + num(e.pos, 9, 1);
  s += " " + num(e.err_hz, 12, 1);
  s += " " + num(e.fwhh, 10, 2);
  // A non-finite height is written as nan in the same 12-character width.
  s += " " + (std::isfinite(e.height) ? fmt::E(e.height, 12, 4) : num(kNan, 12, 0));
  s += " " + num(e.f1, 11, 4);
  s += " " + num(e.f2, 11, 4);
  s += " " + num(e.split, 10, 4);
  s += " " + num(e.pump, 11, 4);
  s += " " + left(e.flags.empty() ? "-" : e.flags, 15);
  s += " " + left(date, 10);
  s += " " + left(time, 8);
  s += " " + file_column(e.file);
  return s;
}

bool append_to_line_list(const std::string& path, const std::string& line, std::string* err) {
  return append_to_file(path, line_list_header(), line + "\n", err);
}

// A list that does not exist yet gives no lines and succeeds; any other failure of stat is left to
// read_regular_tail, which reports it through err.
bool newest_list_lines(const std::string& path, size_t n, std::vector<std::string>* lines,
                       std::string* err) {
  lines->clear();
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) return true;  // no list yet
  std::string text;
  bool from_start = true;
  // Reads at most the last kListTail bytes; from_start tells whether the text begins at the start
  // of the file.
  if (!read_regular_tail(path, kListTail, &text, &from_start, err)) return false;
  size_t at = 0;
  if (!from_start) {
    // The first piece read is the end of a line that began before it.
    const size_t nl = text.find('\n');
    at = nl == std::string::npos ? text.size() : nl + 1;
  }
  std::vector<std::string> all;
  while (at < text.size()) {
    const size_t nl = text.find('\n', at);
    std::string l = text.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
    at = nl == std::string::npos ? text.size() : nl + 1;
    // A carriage return before the newline is dropped, so CRLF lines parse as well.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (l.empty() || l[0] == '!') continue;
    // A last line without its line end was cut short (an interrupted writer) unless every
    // column is there.
    if (nl == std::string::npos && fields_of_line(l) != kFields) continue;
    all.push_back(std::move(l));
  }
  const size_t from = all.size() > n ? all.size() - n : 0;
  lines->assign(all.begin() + static_cast<std::ptrdiff_t>(from), all.end());
  return true;
}

namespace {

// The lines of a list as the screen shows them: the columns that matter at a glance.
std::string view_line(const std::string& line) {
  // The line is split into words; a line without exactly 14 fields is shown padded or cut to 80
  // characters.
  std::istringstream ss(line);
  std::vector<std::string> f;
  for (std::string w; ss >> w;) f.push_back(w);
  // A line of another layout is shown as it stands.
  if (static_cast<int>(f.size()) != kFields) return fmt::A(line, 80);
  auto value = [&](int i, int w, int d) {
    char* end = nullptr;
    const double v = std::strtod(f[static_cast<size_t>(i)].c_str(), &end);
    // A field that is not a number, or is nan or infinite, is shown as "-" at the right of its
    // width.
    if (end == f[static_cast<size_t>(i)].c_str() || !std::isfinite(v))
      return fmt::A("", w - 1) + "-";
    return num(v, w, d);
  };
  std::string s = left(f[0], 6);
  s += " " + value(1, 11, 4);
  s += " " + value(2, 9, 1);
  s += " " + value(3, 9, 1);
  s += " " + value(4, 9, 2);
  // Field 8 is split/MHz; fields 5, 6, 7 and 9 (height, f1, f2, pump) are left out of the view.
  s += " " + value(8, 9, 4);
  s += " " + left(f[10], 8);
  s += " " + f[13];
  return fmt::A(s, 80);
}

}  // namespace

namespace {

// Waits for ENTER. Meanwhile a click selects a line of the list (white on blue), the
// wheel moves the selection, and a double click on a line returns as ENTER does.
void wait_on_list(Display& d, int c0, int first, const std::vector<std::string>& rows) {
  // No row is selected at first; only the pointer changes the selection, and keys other than ENTER
  // are ignored.
  const int count = static_cast<int>(rows.size());
  int selected = -1;
  auto show = [&](int i, bool on) {
    // The selected row is drawn white on blue; a deselected row goes back to black on the screen
    // background.
    d.WTXCOL(on ? 15 : 0);
    d.WBKCOL(on ? 1 : 7);
    d.WTXPOS(first + i, c0 + 1);
    d.WTXOUT(rows[static_cast<size_t>(i)]);
    d.WTXCOL(0);
    d.WBKCOL(7);
  };
  for (;;) {
    const Input in = d.read_input();
    if (in.is_key) {
      if (in.key == 13) return;
      continue;
    }
    const ListPick pick = pick_list_entry(d, in.pointer, first, count);
    if (pick.action == ListPick::Action::kActivate) return;
    int next = selected;
    if (pick.action == ListPick::Action::kSelect) next = pick.entry;
    if (pick.action == ListPick::Action::kScroll && count > 0) {
      // With no row selected, scrolling starts from the last row; otherwise the selection moves by
      // pick.rows, clamped to 0..count-1.
      next = std::clamp(selected < 0 ? count - 1 : selected + pick.rows, 0, count - 1);
    }
    // Nothing is redrawn when the selection stays the same.
    if (next == selected) continue;
    if (selected >= 0) show(selected, false);
    selected = next;
    show(selected, true);
  }
}

}  // namespace

void show_line_list(Display& d, const std::string& path) {
  // The 80-column layout is centred: with 100 columns, c0 is 10.
  const int c0 = (d.NCOLS() - 80) / 2;
  d.WBKCOL(7);
  d.WTXCOL(0);
  d.WCLEAR(0);
  d.WTXPOS(2, c0 + 1);
  d.WTXOUT("_____L I N E   L I S T" + std::string(58, '_'));
  d.WTXPOS(4, c0 + 1);
  d.WTXOUT("     ");
  d.WTXCOL(12);
  // The list's full path; a long one keeps its end, which names the file.
  std::error_code ec;
  std::string full = std::filesystem::absolute(path, ec).string();
  if (ec) full = path;
  // A path over 75 characters is shown as "..." followed by its last 72 characters, so it still
  // fits in 75.
  const std::string shown = full.size() <= 75 ? full : "..." + full.substr(full.size() - 72);
  d.WTXOUT(shown);
  d.WTXCOL(0);

  // Rows 8..NROWS-3 hold the list, which decides how many of the newest lines are asked for.
  const int first = 8, last = d.NROWS() - 3;
  std::vector<std::string> rows;  // the list's rows as they stand on the screen
  std::string why;
  std::vector<std::string> lines;
  // A read failure is shown in a red band and reported; in that case and in the empty case, rows
  // stays empty and wait_on_list has nothing to select.
  if (!newest_list_lines(path, static_cast<size_t>(last - first + 1), &lines, &why)) {
    d.WTXPOS(first, c0 + 1);
    d.WBKCOL(12);
    d.WTXCOL(15);
    d.WTXOUT(fmt::A(" ***** The list cannot be read: " + why + " ", 79));
    d.WBKCOL(7);
    d.WTXCOL(0);
    d.report("line list not read: " + path + ": " + why);
  } else if (lines.empty()) {
    d.WTXPOS(first, c0 + 1);
    d.WTXOUT("     No line has been measured into this list yet.");
  } else {
    d.WTXPOS(6, c0 + 1);
    d.WTXOUT("kind      line/MHz    IF/kHz    err/Hz  FWHH/kHz split/MHz flags    file");
    int row = first;
    for (const std::string& l : lines) {
      rows.push_back(view_line(l));
      d.WTXPOS(row++, c0 + 1);
      d.WTXOUT(rows.back());
    }
  }
  d.WTXPOS(d.NROWS() - 1, c0 + 1);
  d.WTXOUT(fmt::X(17) + "Press ENTER to return to the FFT screen  ");
  // Returns only on ENTER or a double click on a row.
  wait_on_list(d, c0, first, rows);
}

}  // namespace torve
